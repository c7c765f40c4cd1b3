/* framecast.h: the frame conversions, callable from C and other languages.
 *
 * Each conversion takes the bytes of a whole raw frame file and fills a
 * buffer that the caller provides:
 *
 *   fc_colour_picture   RGB picture, 500 x 361            (as huecast)
 *   fc_colour_bmp       its BMP file, byte for byte as huecast writes it
 *   fc_colour_balance   red and blue factors chosen from the frame
 *                       (as huecast --balance), for the two above
 *   fc_grey_picture     grey picture, 500 x 361 or 332 x 241 (as greycast)
 *   fc_grey_bmp         its BMP file, byte for byte as greycast writes it
 *   fc_rewrap           the frame as an NVR file           (as wrapcast)
 *
 * and two calls tell a caller what the programs would say about a file:
 *
 *   fc_probe            what the file is, in probecast's words
 *   fc_short_frame_warning  the converters' warning for a short frame
 *
 * A frame file is, from its first byte: the 128-byte MacBinary prefix (only
 * when the settings say so), the header (5120 bytes for IMG, 128 for NVR),
 * then FC_FRAME_DATA_BYTES of frame data. Nothing in the file is checked:
 * the kind and the prefix come from the settings alone. A file that ends
 * early is converted as the programs convert it; the conversion reports how
 * many frame data bytes the file held, so that a caller can warn as the
 * programs do ("warning: frame data holds N of 124928 bytes").
 *
 * Calling conventions, for every conversion:
 *   - `file` may be NULL only when `file_bytes` is 0; settings and output
 *     must not be NULL (FC_BAD_ARGUMENT); result pointers may be NULL when
 *     the result is not wanted.
 *   - `capacity` is the size of the output buffer; it must be at least the
 *     size that the matching fc_*_bytes function gives (else
 *     FC_BUFFER_TOO_SMALL). Exactly that many bytes are written.
 *   - On any status but FC_OK neither the output buffer nor the result is
 *     written.
 *   - A call keeps no state: everything it needs it allocates and frees
 *     itself, so calls may run at the same time on different threads.
 *   - No C++ exception leaves a call; every failure is a status.
 *   - The conversions write nothing to any stream, with one exception: when
 *     an internal check fails (FC_INTERNAL_CHECK_FAILED), the conversion
 *     core prints its assertion text ("Assertion failed: ..." and "Abnormal
 *     program termination") on the standard error stream, as the programs
 *     do. This interface cannot keep that text back.
 *
 * Pictures are stored top row first, rows packed without padding; a colour
 * pixel is three bytes (red, green, blue), a grey pixel one byte.
 *
 * Settings are plain structs. Fill one with its _default function (the
 * programs' defaults), then change what is wanted. Each field names the
 * program option that it stands for, and its default in brackets; every
 * int16_t value is taken as the program takes the same option's number.
 * There is no verbose setting: the programs' reports are not made here.
 */
#ifndef FRAMECAST_H
#define FRAMECAST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum fc_status {
  FC_OK = 0,
  FC_BAD_ARGUMENT = 1, /* a NULL pointer, a frame kind neither IMG nor NVR, an unknown setting */
  FC_BUFFER_TOO_SMALL = 2,     /* capacity below the size the output needs */
  FC_OUT_OF_MEMORY = 3,        /* the conversion's working memory could not be had */
  FC_INTERNAL_CHECK_FAILED = 4 /* a fault of the conversion itself; see above on stderr */
} fc_status;

/* A fixed, static text for the fc_status `status`; "unknown status" for
 * any other number. */
const char* fc_status_text(int status);

/* Frame kinds: the header that comes before the frame data. */
enum fc_frame_kind {
  FC_FRAME_IMG = 0, /* 5120-byte header */
  FC_FRAME_NVR = 1  /* 128-byte header */
};

/* FC_FRAME_IMG for a name ending in ".IMG", FC_FRAME_NVR for ".NVR" (any
 * case of the letters), as the programs tell the kind; -1 for any other
 * name and for NULL. */
int fc_frame_kind_from_name(const char* name);

enum {
  FC_FRAME_DATA_BYTES = 124928, /* frame data of a whole frame */
  FC_COLOUR_WIDTH = 500,
  FC_COLOUR_HEIGHT = 361,
  FC_GREY_WIDTH = 500, /* full size */
  FC_GREY_HEIGHT = 361,
  FC_GREY_SMALL_WIDTH = 332, /* small_image */
  FC_GREY_SMALL_HEIGHT = 241
};

typedef struct fc_frame_settings {
  int16_t kind;       /* FC_FRAME_IMG or FC_FRAME_NVR (the programs: from the name) */
  int16_t mac_binary; /* -m: nonzero when a MacBinary prefix comes first */
} fc_frame_settings;

/* ---- Colour (huecast) ---- */

/* Colour reconstructions from the mosaic (huecast --demosaic). */
enum fc_demosaic {
  FC_DEMOSAIC_CLASSIC = 0, /* the original interpolation (the default) */
  FC_DEMOSAIC_FINE = 1     /* trained filters: sharper, no lattice on saturated colours */
};

typedef struct fc_colour_settings {
  fc_frame_settings frame;
  int16_t rfactor;         /* -r: red factor in per cent (64) */
  int16_t gfactor;         /* -g: green factor in per cent (58) */
  int16_t bfactor;         /* -b: blue factor in per cent (100) */
  int16_t saturation;      /* -s: saturation in per cent (150) */
  double gamma;            /* -G: exponent of the tone curve (0.5) */
  int16_t norm_percentage; /* -n: per cent of pixels beyond each automatic level (3) */
  int16_t low;             /* -l: black point, -1 found from the frame (-1) */
  int16_t high;            /* -h: white point, -1 found from the frame (-1) */
  int16_t brightness;      /* -B: brightness in tenths (10) */
  int16_t demosaic;        /* --demosaic: FC_DEMOSAIC_CLASSIC (default) or FC_DEMOSAIC_FINE;
                              any other value is FC_BAD_ARGUMENT */
} fc_colour_settings;

typedef struct fc_colour_result {
  int32_t frame_bytes_held; /* 0..FC_FRAME_DATA_BYTES; less means a short frame */
  int16_t low;              /* the black and white points used: given or found */
  int16_t high;
} fc_colour_result;

void fc_colour_settings_default(fc_colour_settings* settings); /* nothing for NULL */

size_t fc_colour_picture_bytes(void); /* 500 * 361 * 3 */
size_t fc_colour_bmp_bytes(void);

fc_status fc_colour_picture(const uint8_t* file, size_t file_bytes,
                            const fc_colour_settings* settings, uint8_t* rgb, size_t capacity,
                            fc_colour_result* result);
fc_status fc_colour_bmp(const uint8_t* file, size_t file_bytes, const fc_colour_settings* settings,
                        uint8_t* bmp, size_t capacity, fc_colour_result* result);

/* ---- Colour balance from the frame (huecast --balance) ---- */

/* A rectangle of the 500 x 361 colour picture, in its pixels: x from the
 * left edge, y from the top edge, width by height. */
typedef struct fc_area {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} fc_area;

typedef struct fc_balance_result {
  int16_t rfactor; /* the factors to convert with: red and blue chosen, */
  int16_t gfactor; /* green as given; the given three when no pixel counts */
  int16_t bfactor;
  int32_t pixels_counted; /* 0..120500: the image pixels the choice is made from */
} fc_balance_result;

/* Chooses the red and blue factors for the frame as huecast --balance=auto
 * (`area` NULL: the whole picture) or --balance=X,Y,W,H (`area`) does:
 * "grey world", the mean balanced red, green and blue of the counted
 * pixels made equal, the green factor `settings->gfactor` kept. Factors are
 * whole per cents, 1..1000:
 *   r = round(g * sum of green / sum of red), b likewise with blue,
 * over the components before balance (a photosite byte v counts as 64 v),
 * rounded half up. A pixel counts unless one of the five photosites it is
 * made from (its own, left, right, above, below) is 255 (clipped) or its
 * green is 255 or less (nearly black). The area's columns are image
 * columns; its rows stand for the image rows they are made of (picture rows
 * 3k and 3k + 1 of image rows 2k and 2k + 1, row 3k + 2 of rows 2k + 1 and
 * 2k + 2, row 360 of image row 240). When no pixel counts, the given
 * rfactor and bfactor are kept.
 *
 * Converting with the result's factors in `settings` (fc_colour_picture,
 * fc_colour_bmp) gives the picture huecast writes with --balance. Only the
 * frame settings and the three factors of `settings` are read. An empty
 * area or one not inside the picture is FC_BAD_ARGUMENT, and so is a NULL
 * `chosen`; the other conventions are those of the conversions, without a
 * buffer. */
fc_status fc_colour_balance(const uint8_t* file, size_t file_bytes,
                            const fc_colour_settings* settings, const fc_area* area,
                            fc_balance_result* chosen);

/* ---- Grey (greycast) ---- */

typedef struct fc_grey_settings {
  fc_frame_settings frame;
  int16_t small_image; /* -s: nonzero for the 332 x 241 picture (0) */
  int16_t sharpen;     /* -S: nonzero to sharpen (0) */
  int16_t brightness;  /* -B: offset added to each full-size grey value (0) */
} fc_grey_settings;

void fc_grey_settings_default(fc_grey_settings* settings); /* nothing for NULL */

/* Sizes for these settings; 0 for NULL. */
size_t fc_grey_picture_bytes(const fc_grey_settings* settings);
size_t fc_grey_bmp_bytes(const fc_grey_settings* settings);

/* `frame_bytes_held` (may be NULL) as in fc_colour_result. */
fc_status fc_grey_picture(const uint8_t* file, size_t file_bytes, const fc_grey_settings* settings,
                          uint8_t* grey, size_t capacity, int32_t* frame_bytes_held);
fc_status fc_grey_bmp(const uint8_t* file, size_t file_bytes, const fc_grey_settings* settings,
                      uint8_t* bmp, size_t capacity, int32_t* frame_bytes_held);

/* ---- Re-wrapping as NVR (wrapcast) ---- */

typedef struct fc_rewrap_settings {
  fc_frame_settings frame;
  int16_t header_mode; /* -h: 0 the plain NVR header block, any other the Mac block (0) */
} fc_rewrap_settings;

void fc_rewrap_settings_default(fc_rewrap_settings* settings); /* nothing for NULL */

size_t fc_nvr_bytes(void); /* 128-byte header and the frame data: 125056 */

/* The NVR file: its header, then the frame data as wrapcast copies it.
 * `frame_bytes_held` (may be NULL) as in fc_colour_result. */
fc_status fc_rewrap(const uint8_t* file, size_t file_bytes, const fc_rewrap_settings* settings,
                    uint8_t* nvr, size_t capacity, int32_t* frame_bytes_held);

/* ---- Examining a file (probecast) ---- */

typedef struct fc_probe_result {
  int16_t kind;             /* FC_FRAME_IMG or FC_FRAME_NVR as found; -1 for no frame file */
  int16_t mac_binary;       /* nonzero when the converters must be told -m */
  int16_t truncated;        /* nonzero when the frame data ends early */
  int16_t name_agrees;      /* nonzero when the name's extension gives the kind found */
  int16_t needs_attention;  /* nonzero where probecast ends with status 2 */
  int32_t frame_bytes_held; /* frame data bytes present; 0 for no frame file */
} fc_probe_result;

/* Examines the whole file `file` of `file_bytes` bytes, named `name` (as the
 * line shows it; the extension counts as for the programs), as probecast
 * does. Writes probecast's line for it, without a line end, as a
 * NUL-terminated text into `line`, for example
 *   "frame.img: IMG, MacBinary prefix, complete, name agrees; use -m: huecast -m frame.img"
 * `line_bytes` (may be NULL) receives the length of the line without its
 * NUL whenever the arguments are valid, also with FC_BUFFER_TOO_SMALL (when
 * `capacity` is not above that length), so that a caller can size its
 * buffer as for snprintf. `file` may be NULL only when `file_bytes` is 0;
 * `name`, `result` and `line` must not be NULL. */
fc_status fc_probe(const uint8_t* file, size_t file_bytes, const char* name,
                   fc_probe_result* result, char* line, size_t capacity, size_t* line_bytes);

/* The converters' warning for a frame whose data holds `held` bytes (from
 * a result's frame_bytes_held), about the input `name`, without a line
 * end: "<name>: warning: frame data holds <held> of 124928 bytes". As
 * snprintf: writes at most `capacity` bytes including the NUL (nothing for
 * capacity 0; `text` may then be NULL) and returns the length of the whole
 * warning; 0 for a NULL name and for a whole frame (held not below
 * FC_FRAME_DATA_BYTES), which has no warning. */
size_t fc_short_frame_warning(const char* name, int32_t held, char* text, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* FRAMECAST_H */
