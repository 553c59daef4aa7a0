#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace xnv2wk1 {
namespace {

constexpr const char* HELP = R"(Usage:
  xnv2wk1 [OPTIONS] IN OUT            convert one document into a worksheet
  xnv2wk1 [OPTIONS] -o DIR FILE...    convert many documents into DIR
  xnv2wk1 [OPTIONS] -o DIR --files-from LIST
                                      the same, for the files LIST names
  xnv2wk1 dump [DUMP OPTIONS] FILE... show what worksheets hold
  xnv2wk1 --list-formats | --info | --help | --version

Turns documents in the XNV Intermediate Format, and plain text (CSV, TSV,
any separator, UTF-8, Windows-1252 or UTF-16), into Lotus 1-2-3 worksheets
(WK1). Each line becomes a row, each field a cell. In plain text a field is
a number only when the whole field is one number (1,234.50  (1,234)  $5
12.5%  1e-3), a date cell when it is a date (2024-03-15); anything else
(02134, 1.10.0, +49 30 1234) stays a label.
IN may be '-' for standard input, OUT '-' for standard output.

Conversion options:
  -f, --format TEXT     the target: a description from --list-formats or a
                        version code: 0 Lotus 1-2-3 version 1A, 1 version 2.x,
                        2 version 2.x without extra parsing (see the manual
                        for the further characters of a code). Default: 0;
                        plain text is always written for version 2.x
      --from KIND       read IN as xnv, tsv, csv or text; by default a file
                        ending in .xnv is an intermediate document and every
                        other input is looked at: a document (it holds ESC)
                        is converted as one, plain text as a table whose
                        separator, decimal comma and encoding its first
                        lines show (the guess said when the name does not
                        say it), binary data is refused
      --option OPT      an option string for the converter, such as /N (no
                        progress reports); may be given more than once
      --delete-input    delete IN once its worksheet is written
Plain-text options:
      --encoding NAME   the input's character set: utf-8, cp1252, latin1 or
                        utf-16 (default: UTF-16 by its byte-order mark, UTF-8
                        when the first 64 KB are UTF-8, else cp1252)
      --delimiter CHAR  the field separator (default: the one the first lines
                        show; ',' for --from csv, tab for tsv and text)
      --decimal-comma   ',' is the decimal point and '.' groups thousands
                        (default: when the separator is not ',' and the
                        numbers show it; never with --from)
      --currency SYM    a currency symbol besides $ € £ ¥ (CHF, kr)
      --dates ORDER     dmy, mdy or ymd: dates spelled so become dates
                        (YYYY-MM-DD always does)
      --no-inference    every field a label
      --formulas        fields starting with = become formulas (=SUM(A1:A3));
                        by default they stay labels
      --text-columns L  columns kept as labels: numbers from 1 or header
                        names, separated by commas (Zip,3)
      --header WHEN     auto (default), yes or no: the first row is the
                        header, repeated atop every further worksheet
      --skip-lines N    leave out the first N lines
      --comment CHAR    leave out lines that start with CHAR
      --charset NAME    the labels' code page: common (default: the letters
                        libwps, Gnumeric and LibreOffice all show alike),
                        cp437, cp850 or latin1; other characters become '?'
      --on-limit WHAT   split (default): rows past 32,768 go on in further
                        worksheets, -2, -3 ... before OUT's extension
                        (t.wk1, t-2.wk1), columns past IV in t-cols257-512.wk1
                        (up to 16,384), all put in place once the table is
                        whole; error: stop with status 13
      --sheet-rows N    rows per worksheet, the header counted (default
                        32,768, which every reader reads; the manual's
                        READERS says which read 65536)
      --strict          make the notes about replaced characters, cut fields
                        and the like warnings (status 12)
  -o, --output-dir DIR  convert every FILE into DIR/NAME.wk1 (made if missing)
  -j, --jobs N          convert N files at a time (default: one per processor)
      --files-from LIST the batch's files, one name a line, from the file
                        LIST ('-': standard input), after any FILE given
  -0, --null            the names in LIST end with a NUL byte, not a line
                        end (find -print0)
      --report json     write a line of JSON for each file converted to
                        standard output as it ends: input, outputs, status,
                        cells, warnings, error, seconds
  -q, --quiet           no progress bar and no batch summary

Information:
      --list-formats    the target formats the converter describes
      --info            everything the converter tells about itself
  -h, --help            this text
  -V, --version         the version of xnv2wk1 and of the converter

Dump options:
      --records         every record with its offset, type, length and fields
      --csv, --tsv      the cells as CSV or TSV from A1 (values; dates ISO 8601)
      --json            JSON Lines: one object per cell, in file order
      --dates serial    CSV and TSV: dates as serial numbers (default: iso)
      --formulas        CSV and TSV: formulas as their text, not their values
      --sheet N|NAME    only the sheet of that number (from 1) or name
                        (WK3, WK4, .123 hold sheets; CSV and TSV show the
                        first without it, with a note when there are more)
      --charset NAME    read label bytes as cp437, cp850, latin1, lmbcs or
                        raw; by default latin1 for a 2.x document conversion
                        (cp437 when its labels hold bytes 0x80-0x9F, as 1A
                        ones do), lmbcs for WK3, WK4 and .123, cp437 for
                        every other worksheet
      --currency TEXT   the symbol shown in currency cells (default '$')
      --fit             widen the columns so that every value shows in full
      --decimal-comma   show numbers with a decimal comma (1.234,50)
dump reads every Lotus generation: WKS, WK1, WRK, WR1, WK3, WK4 and .123.

On a terminal a progress bar runs on standard error. The worksheet takes
the name OUT only once it is complete; until then OUT keeps what it held.
Ctrl-C, SIGTERM or SIGHUP stops the conversion and removes the partial
worksheet.

Messages: "xnv2wk1: FILE: TEXT" for an error, "xnv2wk1: FILE: warning: TEXT"
when the worksheet was written with a warning (status 12), "xnv2wk1: FILE:
note: TEXT" when it was written and the note changes nothing (status 0).

Exit status:
  0    the worksheet was written (with notes at most)
  12   written, with warnings: bytes the converter passed over, rows past
       the 65,536th, no cell at all, a file that could not be deleted; the
       notes of plain text (replaced characters, cut fields) under --strict
  2    the input could not be read: a worksheet already, binary data, a
       table whose separator its first lines cannot tell (the message names
       the --delimiter that reads it) (dump: FILE is no worksheet, a later
       generation, or cut short)
  3    a file could not be opened or created
  4    the worksheet could not be written
  8    not enough memory
  10   the disk is full
  13   the converter stopped the conversion; a table past the limits with
       --on-limit error, or wider than 16,384 columns
  1    the converter answered a code not listed here
  64   the command line is wrong, or a split table's worksheet would take
       the name of the input or of another file of the batch
  130  interrupted by Ctrl-C (by SIGTERM 143, by SIGHUP 129)
The same rule holds for every file of a batch, which ends with the status
of the first file that failed, else 12 if any file ended with 12, else 0.
)";

constexpr const char* USAGE =
    "usage: xnv2wk1 [OPTIONS] IN OUT | -o DIR FILE... | dump FILE...  (xnv2wk1 --help tells "
    "more)\n";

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
    } else if (arg == "--tsv") {
      cl.dump.view = DumpSettings::View::tsv;
    } else if (arg == "--json") {
      cl.dump.view = DumpSettings::View::json;
    } else if (arg == "--formulas") {
      cl.dump.formula_text = true;
    } else if (arg == "--fit") {
      cl.dump.fit = true;
    } else if (arg == "--decimal-comma") {
      cl.dump.decimal_comma = true;
    } else if (arg == "-h" || arg == "--help") {
      cl.mode = Mode::help;
      return;
    } else if (take_value(args, arg, "--charset", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      if (!charset_named(value, cl.dump.charset)) {
        cl.error = "unknown character set '" + value + "' (cp437, cp850, latin1, lmbcs or raw)";
        return;
      }
    } else if (take_value(args, arg, "--sheet", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      if (value.empty() || value == "0") {
        cl.error = "--sheet takes a sheet's number from 1 or its name";
        return;
      }
      cl.dump.sheet = value;
    } else if (take_value(args, arg, "--currency", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      cl.dump.currency = value;
    } else if (take_value(args, arg, "--dates", value, cl.error, matched) || matched) {
      if (!cl.error.empty()) return;
      if (value != "iso" && value != "serial") {
        cl.error = "unknown --dates '" + value + "' (iso or serial)";
        return;
      }
      cl.dump.date_serials = value == "serial";
    } else {
      cl.error = "unknown dump option '" + std::string(arg) + "'";
      return;
    }
  }
  if (cl.paths.empty()) cl.error = "dump needs the worksheet to show";
}

// The value of a word from a list of names.
bool pick(const std::string& name, std::initializer_list<std::pair<const char*, int32_t>> names,
          int32_t& value) {
  for (const auto& [n, v] : names) {
    if (name == n) {
      value = v;
      return true;
    }
  }
  return false;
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
  TableSettings& table = cl.conversion.table;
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
    } else if (arg == "-0" || arg == "--null") {
      cl.nul_separated = true;
    } else if (valued("--files-from", "")) {
      if (!cl.error.empty()) return cl;
      if (value.empty()) {
        cl.error = "--files-from needs the list's name ('-' for standard input)";
        return cl;
      }
      cl.files_from = value;
    } else if (valued("--report", "")) {
      if (!cl.error.empty()) return cl;
      if (value != "json") {
        cl.error = "--report takes json, not '" + value + "'";
        return cl;
      }
      cl.report_json = true;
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
      } else if (value == "tsv") {
        cl.conversion.from = InputKind::tsv;
      } else if (value == "csv") {
        cl.conversion.from = InputKind::csv;
      } else if (value == "text" || value == "txt") {
        cl.conversion.from = InputKind::text;
      } else {
        cl.error = "unknown input kind '" + value + "' (xnv, tsv, csv or text)";
        return cl;
      }
    } else if (arg == "--no-inference") {
      table.no_inference = true;
    } else if (arg == "--formulas") {
      table.formulas = true;
    } else if (arg == "--decimal-comma") {
      table.decimal_comma = true;
    } else if (arg == "--strict") {
      table.strict = true;
    } else if (valued("--encoding", "")) {
      if (!cl.error.empty()) return cl;
      if (!pick(value,
                {{"utf-8", ZRZ_ENCODING_UTF8},
                 {"utf8", ZRZ_ENCODING_UTF8},
                 {"cp1252", ZRZ_ENCODING_CP1252},
                 {"windows-1252", ZRZ_ENCODING_CP1252},
                 {"latin1", ZRZ_ENCODING_LATIN1},
                 {"latin-1", ZRZ_ENCODING_LATIN1},
                 {"iso-8859-1", ZRZ_ENCODING_LATIN1},
                 {"utf-16", ZRZ_ENCODING_UTF16},
                 {"utf16", ZRZ_ENCODING_UTF16}},
                table.encoding)) {
        cl.error = "unknown encoding '" + value + "' (utf-8, cp1252, latin1 or utf-16)";
        return cl;
      }
    } else if (valued("--charset", "")) {
      if (!cl.error.empty()) return cl;
      if (!pick(value,
                {{"common", ZRZ_CHARSET_COMMON},
                 {"cp437", ZRZ_CHARSET_CP437},
                 {"437", ZRZ_CHARSET_CP437},
                 {"cp850", ZRZ_CHARSET_CP850},
                 {"850", ZRZ_CHARSET_CP850},
                 {"latin1", ZRZ_CHARSET_LATIN1}},
                table.charset)) {
        cl.error = "unknown character set '" + value + "' (common, cp437, cp850 or latin1)";
        return cl;
      }
    } else if (valued("--dates", "")) {
      if (!cl.error.empty()) return cl;
      if (!pick(value,
                {{"iso", ZRZ_DATES_ISO_ONLY},
                 {"dmy", ZRZ_DATES_DMY},
                 {"mdy", ZRZ_DATES_MDY},
                 {"ymd", ZRZ_DATES_YMD}},
                table.dates)) {
        cl.error = "--dates takes dmy, mdy, ymd or iso, not '" + value + "'";
        return cl;
      }
    } else if (valued("--header", "")) {
      if (!cl.error.empty()) return cl;
      if (!pick(value, {{"auto", ZRZ_HEADER_AUTO}, {"yes", ZRZ_HEADER_YES}, {"no", ZRZ_HEADER_NO}},
                table.header)) {
        cl.error = "--header takes auto, yes or no, not '" + value + "'";
        return cl;
      }
    } else if (valued("--on-limit", "")) {
      if (!cl.error.empty()) return cl;
      if (!pick(value, {{"split", ZRZ_ON_LIMIT_SPLIT}, {"error", ZRZ_ON_LIMIT_ERROR}},
                table.on_limit)) {
        cl.error = "--on-limit takes split or error, not '" + value + "'";
        return cl;
      }
    } else if (valued("--currency", "")) {
      if (!cl.error.empty()) return cl;
      if (value.empty()) {
        cl.error = "--currency needs a symbol";
        return cl;
      }
      table.currency = value;
    } else if (valued("--text-columns", "")) {
      if (!cl.error.empty()) return cl;
      for (std::size_t at = 0; at <= value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        const std::string entry = value.substr(at, comma - at);
        if (entry.empty() || (entry.find_first_not_of("0123456789") == std::string::npos &&
                              (entry.size() > 5 || std::stoul(entry) == 0 ||
                               std::stoul(entry) > ZRZ_TABLE_MAX_COLUMNS))) {
          cl.error =
              "--text-columns takes column numbers from 1 or header names, "
              "separated by commas, not '" +
              value + "'";
          return cl;
        }
        table.text_columns.push_back(entry);
        at = comma + 1;
      }
    } else if (valued("--skip-lines", "") || valued("--sheet-rows", "")) {
      if (!cl.error.empty()) return cl;
      const bool skip = arg.substr(0, 7) == "--skip-";
      uint32_t n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc{} || end != value.data() + value.size() ||
          (!skip && (n < 2 || n > ZRZ_MAX_ROWS))) {
        cl.error = skip ? "--skip-lines takes a number, not '" + value + "'"
                        : "--sheet-rows takes a number from 2 to 65536, not '" + value + "'";
        return cl;
      }
      (skip ? table.skip_lines : table.sheet_rows) = n;
    } else if (valued("--delimiter", "") || valued("--comment", "")) {
      if (!cl.error.empty()) return cl;
      const bool delimiter = arg.substr(0, 5) == "--del";
      // The tab by name is taken as a character, not written into value: g++
      // 12 at -O3 takes that assignment for an overlapping copy (-Wrestrict).
      const bool named_tab = delimiter && (value == "\\t" || value == "tab");
      const char c = named_tab ? '\t' : value.empty() ? '\0' : value[0];
      if (!named_tab && (value.size() != 1 || c == '"' || c == '\n' || c == '\r' ||
                         static_cast<unsigned char>(c) >= 0x80)) {
        cl.error = std::string(delimiter ? "the delimiter" : "the comment mark") +
                   " must be one ASCII character other than a quote or a line end";
        return cl;
      }
      (delimiter ? table.delimiter : table.comment) = c;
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
  if (cl.nul_separated && cl.files_from.empty()) {
    cl.error = "-0 says how --files-from LIST separates its names; LIST is missing";
    return cl;
  }
  if (!cl.output_dir.empty()) {
    cl.mode = Mode::batch;
    if (cl.paths.empty() && cl.files_from.empty()) {
      cl.error = "-o DIR needs the files to convert";
    }
    return cl;
  }
  if (!cl.files_from.empty()) {
    cl.error = "--files-from needs -o DIR, the folder for the worksheets";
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
  if (cl.report_json && cl.paths[1] == "-") {
    cl.error = "--report json writes to standard output; the worksheet cannot go there too";
  }
  return cl;
}

}  // namespace xnv2wk1
