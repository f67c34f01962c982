// The page's own words for the programs' results: each error with the facts
// it carries, the field names where the command line has option letters.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { kindWords, problemWords, warningWords } from "../../web/words.js";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

test("each error in the page's words, with its sizes, its label and the page's field names", () => {
  const problem = (id, fields = {}) => ({ id, line: 0, name: "", size: 0, limit: 0, message: `${id}\n`, ...fields });
  const cases = [
    [problem("undefined-label", { line: 3, name: "loop" }), {},
      "Line 3: the label @loop is not defined: no line starts with @loop:"],
    [problem("label-too-long", { line: 1, name: "a".repeat(33), size: 33, limit: 32 }), {},
      `Line 1: the label @${"a".repeat(33)} has 33 characters; a label has at most 32.`],
    [problem("numbers-past-9999", { line: 40, size: 10004, limit: 9999 }), { step: 2 },
      "Line 40: Labels mode would number this line 10,004, above 9,999: try First line 1 and Step 1."],
    [problem("numbers-past-9999", { line: 40, size: 10000, limit: 9999 }), { step: 1 },
      "Line 40: Labels mode would number this line 10,000, above 9,999: the program has too many lines."],
    [problem("program-too-big", { line: 90, size: 32770, limit: 32767 }),
      { memories: [{ model: "Laser 200", room: 5399 }, { model: "Laser 310", room: 15639 }] },
      "The program is too big: it needs 32,770 bytes at line 90, and a .vz file holds at most 32,767. " +
      "The Laser 310 has room for 15,639 bytes of program."],
    [problem("missing-line-number", { line: 2 }), { labelsLike: true },
      "Line 2: no line number. This looks like a labels program (its lines start with @name:): tick Labels mode."],
    // As the page names a line: the BASIC line, the editor's beside it where they differ.
    [problem("line-number-not-greater", { line: 12, size: 110, limit: 110 }),
      { lineName: (n) => `Line 110 (text line ${n})` },
      "Line 110 (text line 12): line 110 comes after line 110: the numbers must go up."],
    [problem("program-too-big", { line: 12, size: 32770, limit: 32767 }), { lineName: (n) => `Line 1111 (text line ${n})` },
      "The program is too big: it needs 32,770 bytes at line 1111 (text line 12), and a .vz file holds at most 32,767."],
    [problem("first-line-range", { size: -1, limit: 9999 }), {}, "First line must be a number from 0 to 9,999."],
    [problem("cr-line-ends", { line: 1 }), {},
      "The text's lines end in CR alone: save it with LF or CR LF line ends and open it again."],
    // lintora-list's: a .vz file that is no whole program, the broken record's offset and line.
    [problem("vz-link-not-forward", { size: 37, limit: 14 }), {},
      "The file is damaged at line 14 (byte 37): the line's link to the next line points outside the program."],
    [problem("vz-ends-before-end-link", { size: 60, limit: 30 }), {},
      "The file ends early: after line 30 the program's end mark is missing."],
    [problem("vz-not-basic", { size: 0x41 }), {}, "The file is no BASIC program: its type byte is 0x41, where a BASIC program's is 0xF0."],
    [problem("vz-too-short", { size: 10, limit: 24 }), {},
      "The file is too short for a .vz file: it has 10 bytes, and a .vz file's header alone has 24."],
    // An option refused names the option the page gave.
    [problem("unknown-option", { name: "-x" }), {},
      "The page gave its program an option it does not know, -x: reload the page (your text is kept) and try again."],
    [problem("option-needs-value", { name: "-o" }), {},
      "The page gave its program's option -o no value: reload the page (your text is kept) and try again."],
    // An error the page has no words of its own for keeps the program's.
    [problem("", { message: "lintora-list: p.vz: not a BASIC file (type 0xF1)\n" }), {},
      "lintora-list: p.vz: not a BASIC file (type 0xF1)"],
  ];
  for (const [p, page, said] of cases) assert.equal(problemWords(p, page), said, p.id);
});

// Every error id the programs give: each has the page's own words, none the program's message.
test("every error id of every program has the page's own words", () => {
  const ids = ["undefined-label", "label-defined-twice", "label-too-long", "label-without-colon", "too-many-labels",
    "line-number-in-labels-mode", "missing-line-number", "line-number-not-greater", "line-number-out-of-range",
    "numbers-past-9999", "program-too-big", "line-too-big", "line-too-long-to-read", "bad-block-graphics", "utf-16",
    "first-line-range", "step-range", "out-of-memory", "stopped", "machine-type", "input-not-seekable", "cr-line-ends",
    // lintora-list's (and lintora-tape's, of the same file)
    "vz-too-short", "vz-machine-code", "vz-not-basic", "vz-ends-before-end-link", "vz-ends-inside-record",
    "vz-link-not-forward", "vz-record-without-end",
    // lintora-tape's
    "tape-no-machine", "tape-three-zeros", "tape-genie-machine-code", "tape-name-too-long", "tape-no-name",
    "tape-past-ffff",
    // lintora-list's refusals of its options (the option scanner's are every program's)
    "unknown-option", "option-needs-value", "option-takes-no-value", "codes-without-u", "u-with-labels",
    "output-replaces-input"];
  for (const id of ids) {
    const message = `lintora: the program's own message for ${id}\n`;
    const said = problemWords({ id, line: 3, name: "x", size: 5, limit: 4, message }, { step: 2, memories: [] });
    assert.ok(said !== "" && !said.includes("the program's own message"), id);
    assert.ok(!/\blintora's image\b/.test(said), id);
  }
});

test("a warning of the conversion in the page's words, the others as lintora says them", () => {
  assert.equal(warningWords({ line: 1, text: "unknown escape `]', inserting literally", id: "unknown-escape", detail: "]" }),
    "\\] is no escape: the ] is stored by itself and the backslash is dropped. For a backslash, type \\\\.");
  // As typed in: the .vz file holds what typing the lines in leaves.
  assert.equal(warningWords({ line: 2, text: "line 10 again; typed in, it replaces the line 10 before it",
    id: "typed-replaces-line", detail: "10" }),
    "Line 10 is written twice: typed in, the second replaces the first, and the .vz file, as typed, holds the second " +
    "alone.");
  assert.equal(warningWords({ line: 3, text: "line 5 after line 10; typed in, it goes in its place",
    id: "typed-out-of-order", detail: "5 10" }),
    "Line 5 comes after line 10: typed in, it goes in its place among the lines, and the .vz file, as typed, holds it " +
    "there.");
  assert.equal(warningWords({ line: 4, text: "line 20 holds only its number; typed in, it deletes line 20",
    id: "typed-deletes-line", detail: "20" }),
    "Line 20 holds only its number: typed in, that deletes the line 20 written before it, and the .vz file, as typed, " +
    "holds that line no more.");
  assert.equal(warningWords({ line: 5, text: "line 30 holds only its number; typed in, it deletes line 30, which is " +
    "not there", id: "typed-deletes-no-line", detail: "30" }),
    "Line 30 holds only its number: typed in, that would delete a line 30, and there is none; nothing is stored for it.");
  assert.equal(warningWords({ line: 6, text: "a warning of no id" }), "a warning of no id");
});

// Every kind the checker has (its table of kinds), as the filters name it: in words, never its name.
test("every kind of finding has the page's own words", () => {
  const table = fs.readFileSync(path.join(root, "src/check/kinds.h"), "utf8");
  const kinds = [...table.matchAll(/\{Kind::k\w+, "([a-z-]+)"/g)].map((m) => m[1]);
  assert.ok(kinds.includes("genie-word") && kinds.includes("syntax"), kinds.join(","));
  for (const kind of kinds) {
    const said = kindWords(kind);
    assert.ok(said !== kind && !/^[a-z]+(-[a-z]+)+$/.test(said), kind);
  }
});
