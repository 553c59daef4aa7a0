#!/usr/bin/python3
"""The code examples of the public headers (@code ... @endcode) and of the
README and the docs pages (indented blocks that call the library), each made
into a C program of its own, so that the build compiles every one as C99
with -Wall -Werror and the tests run it. An example is a fragment: what it
uses without declaring (an open worksheet `sheet`, a table `table`, a part,
a formula's text, a progress callback) is set up around it, and it runs in a
fresh folder that holds the files the examples name (prices.csv, in.csv,
prices.wk1, in.xnv).

usage: code_examples.py SOURCE_ROOT OUT_DIR

Writes OUT_DIR/NAME.c for each example and OUT_DIR/examples.cmake, which
sets ZRZ_CODE_EXAMPLES to the names and ZRZ_CODE_EXAMPLE_SOURCES to the
files they come from.
"""

import glob
import os
import re
import sys


def header_examples(path):
    found, block, start = [], None, 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "@code" in line:
                block, start = [], number
            elif "@endcode" in line:
                found.append((start, "\n".join(block)))
                block = None
            elif block is not None:
                block.append(re.sub(r"^\s*\*( |$)", "", line.rstrip("\n"), count=1))
    return found


def page_examples(path):
    """Indented blocks after a blank line (in a list item as well) that call
    a zrz_ or XNV function and end statements with ';'."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, k, blank_before = [], 0, True
    while k < len(lines):
        indent = len(lines[k]) - len(lines[k].lstrip(" "))
        if blank_before and indent >= 4 and lines[k].strip():
            start, block = k + 1, []
            while k < len(lines) and (not lines[k].strip() or lines[k].startswith(" " * indent)):
                block.append(lines[k][indent:])
                k += 1
            while block and not block[-1].strip():
                block.pop()
            text = "\n".join(block)
            if re.search(r"\b(zrz_|XNV)\w*\(", text) and re.search(r";\s*($|/[/*])", text, re.M):
                found.append((start, text))
            blank_before = True
            continue
        blank_before = not lines[k].strip()
        k += 1
    return found


def code_only(text):
    """The text without comments and string literals, to find names in."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


def split(text):
    """Includes, file-scope definitions (a line at column 0 starting a
    function, up to its closing brace at column 0) and statements."""
    includes, file_scope, body = [], [], []
    lines, k = text.split("\n"), 0
    while k < len(lines):
        line = lines[k]
        if line.strip() == "...":
            pass  # an elision between the parts of an example
        elif line.startswith("#include"):
            includes.append(line)
        elif re.match(r"static\s|(?!(if|while|for|switch|else)\b)\w[\w\s\*]*\([^;]*\)\s*\{\s*$",
                      line):
            while k < len(lines):
                file_scope.append(lines[k])
                if lines[k].startswith("}"):
                    break
                k += 1
        else:
            body.append(line)
        k += 1
    return includes, file_scope, body


# What an example may use without declaring it: the test for it, the
# declarations before the example, and what follows it (unless the example
# does that itself).
CONTEXTS = [
    ("sheet", r"\bsheet\b", r"zrz_worksheet\s*\*\s*sheet\b",
     ['zrz_worksheet* sheet = NULL;',
      'if (zrz_worksheet_open("sheet.wk1", NULL, &sheet) != ZRZ_OK) return 2;'],
     r"zrz_worksheet_close\(sheet\)", ["zrz_worksheet_close(sheet);"]),
    ("table", r"\btable\b", r"zrz_table\s*\*\s*table\b",
     ['zrz_worksheet* table_sheet = NULL;',
      'zrz_table* table = NULL;',
      'if (zrz_worksheet_open("table.wk1", NULL, &table_sheet) != ZRZ_OK) return 2;',
      'if (zrz_table_open(table_sheet, NULL, NULL, &table) != ZRZ_OK) return 2;',
      'if (zrz_table_feed(table, "Item,Price\\nTea,3.50\\n", 20) != ZRZ_OK) return 2;'],
     r"zrz_table_(finish|abandon)\(table", ["zrz_table_abandon(table);"]),
    ("part", r"\bpart\b", r"zrz_table_part\s*\*?\s*part\b",
     ["zrz_table_part second = {1, 1, 0, 1, 32768};", "const zrz_table_part* part = &second;"],
     None, []),
    ("text", r"\btext\b", r"char\s*\*\s*text\b",
     ['const char* text = "1+2*@FOO(3)";'], None, []),
]

PROGRESS = """static int16_t progress(int16_t percent) {
  (void)percent;
  return 0;
}"""


def c_bytes(data):
    return ", ".join(str(b) for b in data) or "0"


def fixtures(root):
    # A worksheet by hand: BOF (WK1), LABEL A1 'Tea, NUMBER B1 3.5 in
    # currency with 2 decimals, EOF.
    worksheet = bytes([0x00, 0x00, 0x02, 0x00, 0x06, 0x04,
                       0x0F, 0x00, 0x0A, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                       0x27, 0x54, 0x65, 0x61, 0x00,
                       0x0E, 0x00, 0x0D, 0x00, 0xA2, 0x01, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x40,
                       0x01, 0x00, 0x00, 0x00])
    with open(os.path.join(root, "examples", "price-list.xnv"), "rb") as f:
        document = f.read()
    return [("prices.csv", b"Item;Price\nTea;3,50\nCoffee;4,20\n"),
            ("in.csv", b"Item,Price\nTea,3.50\n"),
            ("prices.wk1", worksheet),
            ("in.xnv", document)]


RUNNER = r"""
/* Runs the example in a fresh folder holding the files it names, which is
 * removed afterwards. */
static int put(const char* name, const unsigned char* bytes, size_t size) {
  FILE* f = fopen(name, "wb");
  int ok = f != NULL && fwrite(bytes, 1, size, f) == size;
  if (f != NULL && fclose(f) != 0) ok = 0;
  return ok;
}

int main(void) {
  char folder[] = "run-XXXXXX";
  DIR* d;
  struct dirent* entry;
  int result;
  if (mkdtemp(folder) == NULL || chdir(folder) != 0) return 2;
%(puts)s
  result = example();
  fflush(stdout);
  if (chdir("..") != 0) return 2;
  d = opendir(folder);
  while (d != NULL && (entry = readdir(d)) != NULL) {
    char path[4096];
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    snprintf(path, sizeof path, "%%s/%%s", folder, entry->d_name);
    remove(path);
  }
  if (d != NULL) closedir(d);
  rmdir(folder);
  return result;
}
"""


def program(root, origin, text):
    includes, file_scope, body = split(text)
    code = code_only("\n".join(body))
    before, after = [], []
    for _, used, declared, pre, done, post in CONTEXTS:
        if re.search(used, code) and not re.search(declared, code):
            before += pre
            if done is None or not re.search(done, code):
                after += post
    if re.search(r"\bprogress\b", code) and "progress(" not in "\n".join(file_scope):
        file_scope = [PROGRESS] + file_scope
    files = fixtures(root)
    lines = [f"/* {origin} */",
             "#define _POSIX_C_SOURCE 200809L",
             "#include <dirent.h>", "#include <stdint.h>", "#include <stdio.h>",
             "#include <stdlib.h>", "#include <string.h>", "#include <sys/stat.h>",
             "#include <unistd.h>", "#include <zrz20t.h>", "#include <zrz20t/table.h>"]
    lines += includes + [""]
    for k, (name, data) in enumerate(files):
        lines.append(f"static const unsigned char FIXTURE_{k}[] = {{{c_bytes(data)}}};")
    lines += [""] + file_scope + ["", "static int example(void) {"]
    lines += ["  " + l for l in before]
    lines += ["  {"] + ["    " + l if l else "" for l in body] + ["  }"]
    lines += ["  " + l for l in after] + ["  return 0;", "}"]
    puts = "\n".join(f'  if (!put("{name}", FIXTURE_{k}, sizeof FIXTURE_{k})) return 2;'
                     for k, (name, _) in enumerate(files))
    return "\n".join(lines) + "\n" + RUNNER % {"puts": puts}


def main():
    root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sources = sorted(glob.glob(os.path.join(root, "include", "**", "*.h"), recursive=True))
    pages = [os.path.join(root, "README.md")] + sorted(
        glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True))
    names = []
    for path in sources + pages:
        relative = os.path.relpath(path, root)
        found = header_examples(path) if path.endswith(".h") else page_examples(path)
        for line, text in found:
            name = re.sub(r"[^A-Za-z0-9]+", "_", relative) + f"_{line}"
            source = os.path.join(out, name + ".c")
            made = program(root, f"{relative}, line {line}", text)
            # Written only when changed, so that a new configure rebuilds
            # only what changed.
            if not os.path.exists(source) or open(source).read() != made:
                with open(source, "w") as f:
                    f.write(made)
            names.append(name)
    with open(os.path.join(out, "examples.cmake"), "w") as f:
        f.write("set(ZRZ_CODE_EXAMPLES\n" + "".join(f"  {n}\n" for n in names) + ")\n")
        f.write("set(ZRZ_CODE_EXAMPLE_SOURCES\n" +
                "".join(f"  {p}\n" for p in sources + pages) + ")\n")
    return 0 if names else 1


if __name__ == "__main__":
    sys.exit(main())
