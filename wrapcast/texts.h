// wrapcast's fixed texts: the usage text and the settings report of -v,
// written piece by piece around the names and values they show. Its
// messages about files are the DOS-worded ones of core/texts.h.
//
// These bytes are the program's output, which users and their scripts read;
// they must not change, not even the misspelt "Convering" or the CR LF that
// ends every line.
#pragma once

namespace framecast::wrapcast {

// The name the texts show when the command line gives none.
inline constexpr char kProgramName[] = "wrapcast";

// The usage text: kUsageStart, the invoked name, then the rest.
inline constexpr char kUsageStart[] = "usage: ";
inline constexpr char kUsageSynopsisEnd[] = " [options] img_file [nvr_file]\r\n";
inline constexpr char kUsageOptionsHeading[] = "\r\nOptions:\r\n";
inline constexpr char kUsageVerbose[] = "\t -v \t (v)erbose flag\r\n";
inline constexpr char kUsageMacBinary[] = "\t -m \t skip MacBinary-Header (input)\r\n";
inline constexpr char kUsageHeaderMode[] = "\t -h1 \t write NVR-Header for Mac\r\n";

// The settings report: kReportConvertingFrom, the input's name,
// kReportConvertingTo, the output's name, kReportNamesEnd; then each setting
// after its label, followed by kDosLineEnd.
inline constexpr char kReportConvertingFrom[] = "Convering from ";
inline constexpr char kReportConvertingTo[] = " to ";
inline constexpr char kReportNamesEnd[] = ".\r\n";
inline constexpr char kReportMacBinary[] = "  (m)ac-Binary=";
inline constexpr char kReportHeaderMode[] = "  (h)eader mode=";

}  // namespace framecast::wrapcast
