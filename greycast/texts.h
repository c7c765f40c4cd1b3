// greycast's fixed texts: the usage text and the settings report of -v. Its
// messages about files are the shared ones of core/texts.h.
//
// These bytes are the program's output, which users and their scripts read;
// they must not change, not even the misspelt "Convering".
#pragma once

namespace framecast::greycast {

// The name the texts show when the command line gives none.
inline constexpr char kProgramName[] = "greycast";

// The usage text, line by line: the invoked name, then the options, with
// the current brightness.
inline constexpr char kUsageSynopsis[] = "usage: %s [options] img_file [bmp_file]\n";
inline constexpr char kUsageOptionsHeading[] = "\nOptions:\n";
inline constexpr char kUsageVerbose[] = "\t -v \t (v)erbose flag\n";
inline constexpr char kUsageSmallImage[] = "\t -s \t generate (s)mall image\n";
inline constexpr char kUsageBrightness[] = "\t -B??? \t Brightness(-255..255 default=%d)\n";
inline constexpr char kUsageSharpen[] = "\t -S \t (S)harpen image\n";
inline constexpr char kUsageMacBinary[] = "\t -m \t use (m)ac-Binary for input\n";

// The long option of greycast, after those of every program in --help.
inline constexpr char kLongOptionFormat[] =
    "\t --format=F \t file format: bmp (default), png, pgm, tiff, jpeg\n";

// What a picture file records as its maker: the name and the suite version.
inline constexpr char kSoftware[] = "greycast " FRAMECAST_VERSION;

// The settings' names in XMP (framecast:Brightness ...).
inline constexpr char kSettingBrightness[] = "Brightness";
inline constexpr char kSettingSmallImage[] = "SmallImage";
inline constexpr char kSettingSharpen[] = "Sharpen";
inline constexpr char kSettingOn[] = "true";
inline constexpr char kSettingOff[] = "false";

// The settings report, line by line.
inline constexpr char kReportConverting[] = "Convering from %s to %s.\n";
inline constexpr char kReportSmallImage[] = "  (s)mall image=%s\n";
inline constexpr char kReportBrightness[] = "  (B)rightness=%d\n";
inline constexpr char kReportSharpen[] = "  (S)harpen image=%s\n";
inline constexpr char kReportMacBinary[] = "  (m)ac-Binary=%s\n";

}  // namespace framecast::greycast
