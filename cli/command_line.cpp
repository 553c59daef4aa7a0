#include "command_line.h"

#include <charconv>
#include <string_view>

namespace xnv2wk1 {
namespace {

constexpr const char* HELP = R"(Usage:
  xnv2wk1 [OPTIONS] IN OUT            convert one document into a worksheet
  xnv2wk1 [OPTIONS] -o DIR FILE...    convert many documents into DIR
  xnv2wk1 dump [DUMP OPTIONS] FILE    show what a worksheet holds
  xnv2wk1 --list-formats | --info | --help | --version

Turns documents in the XNV Intermediate Format, and plain text (TSV, CSV),
into Lotus 1-2-3 worksheets (WK1). Each line becomes a row, each field a
cell; fields that read as numbers become numbers with a matching format.
IN may be '-' for standard input, OUT '-' for standard output.

Conversion options:
  -f, --format TEXT     the target: a description from --list-formats or a
                        version code: 0 Lotus 1-2-3 version 1A, 1 version 2.x,
                        2 version 2.x without extra parsing (see the manual
                        for the further characters of a code). Default: 0
                        for intermediate documents, 1 for plain text
      --from KIND       read IN as xnv, tsv, csv or text; by default files
                        ending in .tsv, .csv or .txt are plain text of that
                        kind and everything else is an intermediate document
      --encoding NAME   the character set of plain text: utf-8 (the
                        default) or latin1
      --delimiter CHAR  the field separator of CSV text (default ','; 'tab'
                        for a tab)
      --option OPT      an option string for the converter, such as /N (no
                        progress reports); may be given more than once
      --delete-input    delete IN once its worksheet is written
  -o, --output-dir DIR  convert every FILE into DIR/NAME.wk1 (made if missing)
  -j, --jobs N          convert N files at a time (default: one per processor)
  -q, --quiet           no progress bar and no batch summary

Information:
      --list-formats    the target formats the converter describes
      --info            everything the converter tells about itself
  -h, --help            this text
  -V, --version         the version of xnv2wk1 and of the converter

Dump options:
      --records         every record with its offset, type, length and fields
      --csv             the cells as CSV (numbers as plain values)
      --charset NAME    read label bytes as latin1, cp437 or cp850; by default
                        latin1 (what version 2.x writes), or cp437 when labels
                        hold bytes 0x80-0x9F, as version 1A writes them
      --currency TEXT   the symbol shown in currency cells (default '$')
      --fit             widen the columns so that every value shows in full
      --decimal-comma   show numbers with a decimal comma (1.234,50)

On a terminal a progress bar runs on standard error. The worksheet takes
the name OUT only once it is complete; until then OUT keeps what it held.
Ctrl-C, SIGTERM or SIGHUP stops the conversion and removes the partial
worksheet.

Exit status:
  0    the worksheet was written
  12   written, with warnings (bytes the converter passed over, rows past
       the 65,536th, no cell at all, characters that were replaced, a file
       that could not be deleted)
  2    the document could not be read, or is a worksheet already (dump: FILE
       is no worksheet or is cut short)
  3    a file could not be opened or created
  4    the worksheet could not be written
  8    not enough memory
  10   the disk is full
  13   the converter stopped the conversion
  1    the converter answered a code not listed here
  64   the command line is wrong
  130  interrupted by Ctrl-C (by SIGTERM 143, by SIGHUP 129)
A batch ends with the status of the first file that failed, else 12 if any
file had warnings, else 0.
)";

constexpr const char* USAGE =
    "usage: xnv2wk1 [OPTIONS] IN OUT | -o DIR FILE... | dump FILE  (xnv2wk1 --help tells more)\n";

struct Arguments {
  int argc;
  char** argv;
  int at = 1;
  bool more() const { return at < argc; }
  std::string_view peek() const { return argv[at]; }
};

// Splits "--name=value" and takes the value of an option that needs one,
// from the same argument or the next.
bool take_value(Arguments& args, std::string_view arg, std::string_view name, std::string& value,
                std::string& error, bool& matched) {
  matched = false;
  if (arg == name) {
    matched = true;
    if (args.at + 1 >= args.argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    value = args.argv[++args.at];
    return true;
  }
  if (name.size() > 2 && arg.size() > name.size() && arg.substr(0, name.size()) == name &&
      arg[name.size()] == '=') {
    matched = true;
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  // "-j4", "-oDIR"
  if (name.size() == 2 && arg.size() > 2 && arg.substr(0, 2) == name) {
    matched = true;
    value = std::string(arg.substr(2));
    return true;
  }
  return false;
}

void parse_dump(Arguments& args, CommandLine& cl) {
  cl.mode = Mode::dump;
  bool only_paths = false;
  for (++args.at; args.more(); ++args.at) {
    const std::string_view arg = args.peek();
    std::string value;
    bool matched = false;
    if (only_paths || arg == "-" || arg.empty() || arg[0] != '-') {
      cl.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "--records") {
      cl.dump.view = DumpSettings::View::records;
    } else if (arg == "--csv") {
      cl.dump.view = DumpSettings::View::csv;
    } else if (arg == "--fit") {
      cl.dump.fit = true;
    } else if (arg == "--decimal-comma") {
      cl.dump.decimal_comma = true;
    } else if (arg == "-h" || arg == "--help") {
      cl.mode = Mode::help;
      return;
    } else if (take_value(args, arg, "--charset", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      const auto charset = charset_named(value);
      if (!charset) {
        cl.error = "unknown character set '" + value + "' (latin1, cp437 or cp850)";
        return;
      }
      cl.dump.charset = *charset;
      cl.dump.charset_given = true;
    } else if (take_value(args, arg, "--currency", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      cl.dump.currency = value;
    } else {
      cl.error = "unknown dump option '" + std::string(arg) + "'";
      return;
    }
  }
  if (cl.paths.size() != 1) {
    cl.error = cl.paths.empty() ? "dump needs the worksheet to show"
                                : "dump shows one worksheet at a time";
  }
}

}  // namespace

const char* help_text() { return HELP; }
const char* usage_text() { return USAGE; }

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  Arguments args{argc, argv};
  if (argc >= 2 && std::string_view(argv[1]) == "dump") {
    parse_dump(args, cl);
    return cl;
  }
  bool only_paths = false;
  bool information = false;
  for (; args.more(); ++args.at) {
    const std::string_view arg = args.peek();
    if (only_paths || arg == "-" || arg.empty() || arg[0] != '-') {
      cl.paths.emplace_back(arg);
      continue;
    }
    std::string value;
    bool matched = false;
    auto valued = [&](std::string_view long_name, std::string_view short_name) {
      if (take_value(args, arg, long_name, value, cl.error, matched) || matched) return true;
      return !short_name.empty() &&
             (take_value(args, arg, short_name, value, cl.error, matched) || matched);
    };
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "-h" || arg == "--help") {
      cl.mode = Mode::help;
      return cl;
    } else if (arg == "-V" || arg == "--version") {
      cl.mode = Mode::version;
      return cl;
    } else if (arg == "--list-formats") {
      cl.mode = Mode::list_formats;
      information = true;
    } else if (arg == "--info") {
      cl.mode = Mode::info;
      information = true;
    } else if (arg == "--delete-input") {
      cl.conversion.delete_input = true;
    } else if (arg == "-q" || arg == "--quiet") {
      cl.quiet = true;
    } else if (valued("--format", "-f")) {
      if (!cl.error.empty()) return cl;
      cl.conversion.format = value;
    } else if (valued("--option", "")) {
      if (!cl.error.empty()) return cl;
      if (cl.conversion.options.size() >= 24) {
        cl.error = "at most 24 options may be given";
        return cl;
      }
      cl.conversion.options.push_back(value);
    } else if (valued("--from", "")) {
      if (!cl.error.empty()) return cl;
      if (value == "xnv") {
        cl.conversion.from = InputKind::xnv;
      } else if (const auto kind = text_kind_named(value)) {
        cl.conversion.from = *kind == TextKind::tsv   ? InputKind::tsv
                             : *kind == TextKind::csv ? InputKind::csv
                                                      : InputKind::text;
      } else {
        cl.error = "unknown input kind '" + value + "' (xnv, tsv, csv or text)";
        return cl;
      }
    } else if (valued("--encoding", "")) {
      if (!cl.error.empty()) return cl;
      const auto encoding = text_encoding_named(value);
      if (!encoding) {
        cl.error = "unknown encoding '" + value + "' (utf-8 or latin1)";
        return cl;
      }
      cl.conversion.encoding = *encoding;
    } else if (valued("--delimiter", "")) {
      if (!cl.error.empty()) return cl;
      // The tab by name is taken as a character, not written into value: g++
      // 12 at -O3 takes that assignment for an overlapping copy (-Wrestrict).
      const bool named_tab = value == "\\t" || value == "tab";
      if (!named_tab &&
          (value.size() != 1 || value[0] == '"' || value[0] == '\n' || value[0] == '\r')) {
        cl.error = "the delimiter must be one character other than a quote or a line end";
        return cl;
      }
      cl.conversion.delimiter = named_tab ? '\t' : value[0];
    } else if (valued("--output-dir", "-o")) {
      if (!cl.error.empty()) return cl;
      if (value.empty()) {
        cl.error = "the output folder must not be empty";
        return cl;
      }
      cl.output_dir = value;
    } else if (valued("--jobs", "-j")) {
      if (!cl.error.empty()) return cl;
      unsigned jobs = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      if (ec != std::errc{} || end != value.data() + value.size() || jobs == 0 || jobs > 256) {
        cl.error = "--jobs takes a number from 1 to 256, not '" + value + "'";
        return cl;
      }
      cl.jobs = jobs;
    } else {
      cl.error = "unknown option '" + std::string(arg) + "'";
      return cl;
    }
  }
  if (information) {
    if (!cl.paths.empty()) cl.error = "--list-formats and --info take no file names";
    return cl;
  }
  if (!cl.output_dir.empty()) {
    cl.mode = Mode::batch;
    if (cl.paths.empty()) cl.error = "-o DIR needs the files to convert";
    return cl;
  }
  if (cl.paths.size() != 2) {
    cl.error = cl.paths.size() < 2 ? "IN and OUT are both needed (or -o DIR for many files)"
                                   : "too many file names; to convert many, use -o DIR";
    return cl;
  }
  for (const std::string& p : cl.paths) {
    if (p.empty()) cl.error = "file names must not be empty";
  }
  return cl;
}

}  // namespace xnv2wk1
