// The fixed texts that the converters share: their messages about the run's
// files and the assertion report.
//
// These bytes are the programs' output, which users and their scripts read;
// they must not change, not even in spelling or line ends. The DOS wording
// (wrapcast's) ends its texts in CR LF, the POSIX wording in LF. Each
// program's other texts are in its own texts.h.
#pragma once

namespace framecast {

// Line ends of the two wordings (Wording in frame_job.h).
inline constexpr char kPosixLineEnd[] = "\n";
inline constexpr char kDosLineEnd[] = "\r\n";

// POSIX wording, any failure of a file: its name, the system's text for the
// error.
inline constexpr char kSystemErrorMessage[] = "%s: %s\n";

// The process could not be prepared for a run (process_setup.h): the
// program, the system's text for the error, the wording's line end.
inline constexpr char kSetupFailureMessage[] = "%s: cannot prepare the run: %s%s";

// DOS wording, with the file's name.
inline constexpr char kDosCantOpen[] = "%s -- can't open\r\n";
inline constexpr char kDosCantWrite[] = "%s -- can't write\r\n";
inline constexpr char kDosCantClose[] = "%s -- can't close\r\n";

// The input's name, the output's name, the wording's line end.
inline constexpr char kSameFileMessage[] = "%s, %s -- can't specify same file%s";

// The input's name, the frame data bytes read, the frame data's size, the
// wording's line end.
inline constexpr char kShortFrameWarning[] = "%s: warning: frame data holds %lld of %d bytes%s";

// The output "-" when the standard output is a terminal: POSIX wording
// after the output's name (as kSystemErrorMessage), DOS wording with it.
inline constexpr char kTerminalOutputText[] =
    "standard output is a terminal; redirect it to a file or a pipe";
inline constexpr char kDosTerminalOutput[] = "%s -- can't write to a terminal\r\n";

// A run into an output folder, an input whose output name an earlier input
// already has: the input, the output, the earlier input, the line end.
inline constexpr char kSameOutputMessage[] = "%s: not converted: %s is the output of %s%s";
// A run into an output folder, an input whose output would be another
// input's file: the input, the output, the other input, the line end.
inline constexpr char kOutputIsInputMessage[] = "%s: not converted: %s is the input %s%s";
// An input whose content is not what the run takes it for: the input, the
// judge's words ("<what the content is>; <the fix>"), the line end.
inline constexpr char kContentWarning[] = "%s: warning: %s%s";

// After a program's usage text, for --help: the long options every program
// has, each line ended by the program's line end.
inline constexpr char kLongOptionsHeading[] = "%sLong options:%s";
inline constexpr char kLongOptionHelp[] = "\t --help \t print this text and stop%s";
inline constexpr char kLongOptionVersion[] = "\t --version \t print the version and stop%s";
inline constexpr char kLongOptionOutputDir[] =
    "\t --output-dir=DIR \t convert every file named into the folder DIR%s";
inline constexpr char kLongOptionKind[] =
    "\t --kind=K \t read every input as K, img or nvr, whatever its name%s";
// An output name whose extension names a format the program can't write:
// the program, the output, the format.
inline constexpr char kCannotWriteFormat[] =
    "%s: %s: cannot write %s pictures; use --format or another extension\n";

// --version: the program's name, the suite's version.
inline constexpr char kVersionLine[] = "%s (framecast) %s\n";

// What a program writes to the standard output (--help, --version,
// probecast's reports) could not all be written: the program's name as
// invoked, the system's text, the program's line end.
inline constexpr char kStandardOutputError[] = "%s: standard output: %s%s";

// A failed check: its expression, its source file, its line; then the last
// line of the report.
inline constexpr char kAssertionFailed[] = "Assertion failed: %s, file %s, line %d\n";
inline constexpr char kAbnormalTermination[] = "Abnormal program termination\n";

// The expression of the row expander's check that a block of rows lies
// inside the picture.
inline constexpr char kBlockInPictureExpression[] = "BmpPos > 0L";
// The lines its two checks name, after a pair of rows and after a half blend.
inline constexpr int kBlockAfterPairLine = 45;
inline constexpr int kBlockAfterHalfLine = 53;

}  // namespace framecast
