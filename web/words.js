// The page's own words for what the programs give as data: the error that
// ended a run, a conversion's summary, a .vz file's summary. The programs'
// messages stay theirs on the command line; here nothing is read out of them.

const count = (n) => n.toLocaleString("en");
const hex = (n) => "0x" + n.toString(16).toUpperCase().padStart(4, "0");
const plural = (n, one, many = one + "s") => `${count(n)} ${n === 1 ? one : many}`;

// The error of `problem` (its id, line, name, size and limit) in the page's
// words, its field names where the command line has option letters. `page`
// tells what the words depend on: { labelsLike, step, memories }.
export function problemWords(problem, page = {}) {
  const { id, line, name, size, limit } = problem;
  // "Line 110", or as the page names the line (the BASIC line, the editor's beside it where they differ).
  const lineName = page.lineName || ((n) => `Line ${n}`);
  const at = line > 0 ? `${lineName(line)}: ` : "";
  switch (id) {
    case "undefined-label":
      return `${at}the label @${name} is not defined: no line starts with @${name}:`;
    case "label-defined-twice":
      return `${at}the label @${name} is defined a second time; each label marks one line.`;
    case "label-too-long":
      return `${at}the label @${name} has ${count(size)} characters; a label has at most ${count(limit)}.`;
    case "label-without-colon":
      return `${at}a label definition needs a colon after its name, as in @start:`;
    case "too-many-labels":
      return `${at}more labels than the ${count(limit)} a program may have.`;
    case "line-number-in-labels-mode":
      return `${at}the line starts with a number, but Labels mode is ticked. A labels program has no line ` +
        "numbers: untick Labels mode for a numbered program.";
    case "missing-line-number":
      return page.labelsLike
        ? `${at}no line number. This looks like a labels program (its lines start with @name:): tick Labels mode.`
        : `${at}no line number: each line of a numbered program starts with one.`;
    case "line-number-not-greater":
      return `${at}line ${count(size)} comes after line ${count(limit)}: the numbers must go up.`;
    case "line-number-out-of-range":
      return `${at}line number ${count(size)} is above ${count(limit)}, the highest there is.`;
    case "numbers-past-9999":
      return page.step === 1
        ? `${at}Labels mode would number this line ${count(size)}, above ${count(limit)}: the program has too many lines.`
        : `${at}Labels mode would number this line ${count(size)}, above ${count(limit)}: try First line 1 and Step 1.`;
    case "program-too-big": {
      const largest = (page.memories || []).reduce((a, b) => (a && a.room >= b.room ? a : b), null);
      const where = line > 0 ? ` at ${lineName(line).replace(/^L/, "l").replace(/^T/, "t")}` : "";
      return `The program is too big: it needs ${count(size)} bytes${where}, and a .vz file holds at most ` +
        `${count(limit)}.` + (largest ? ` The ${largest.model} has room for ${count(largest.room)} bytes of program.` : "");
    }
    case "line-too-big":
      return `${at}the line stores more than ${count(limit)} bytes, the most one line holds.`;
    case "line-too-long-to-read":
      return `${at}the line is longer than ${count(limit)} characters, the most lintora reads as one line.`;
    case "bad-block-graphics":
      return `${at}a backslash and a blank, : ' . or ! make a block graphic with the character after them ` +
        "(such as \\:: or \\. ); these two are no pair.";
    case "utf-16":
      return "The text is UTF-16: save it as UTF-8 or ASCII and open it again.";
    case "cr-line-ends":
      return "The text's lines end in CR alone: save it with LF or CR LF line ends and open it again.";
    case "first-line-range":
      return `First line must be a number from 0 to ${count(limit)}.`;
    case "step-range":
      return `Step must be a number from 1 to ${count(limit)}.`;
    case "out-of-memory":
      return "The page ran out of memory for this program.";
    case "stopped":
      return "The page's programs stopped on this text; reload the page (your text is kept) and try again.";
    case "machine-type":
      return "Choose a machine: the Laser 100/200 or the Colour Genie.";
    // A .vz file that is no whole BASIC program: size is the file's length or
    // the broken record's offset, limit the header's size or the record's line.
    case "vz-too-short":
      return `The file is too short for a .vz file: it has ${plural(size, "byte")}, and a .vz file's header alone ` +
        `has ${count(limit)}.`;
    // A tape that cannot be made of the program.
    case "tape-no-machine":
      return `The file's load address, 0x${size.toString(16).toUpperCase().padStart(4, "0")}, is neither ` +
        "machine's: choose the machine in the options.";
    case "tape-three-zeros":
      return `Line ${size} holds three 0x00 bytes in a row: on a Colour Genie tape that ends the program early, ` +
        "as the machine's loader stops there.";
    case "tape-genie-machine-code":
      return "A Colour Genie tape carries BASIC programs only, and this file holds machine code.";
    case "tape-name-too-long":
      return `The name on a Laser tape has at most ${count(limit)} characters; ${name} has ${count(size)}: ` +
        "give a shorter one in \"Name on the tape\".";
    case "tape-no-name":
      return "A Colour Genie tape needs a name: give one in \"Name on the tape\".";
    case "tape-past-ffff":
      return "The program does not end below address 0xFFFF, so a tape cannot say where it ends.";
    case "vz-machine-code":
      return "The file holds a machine-code program, not a BASIC one: there is no program text to list.";
    case "vz-not-basic":
      return `The file is no BASIC program: its type byte is 0x${size.toString(16).toUpperCase().padStart(2, "0")}, where a BASIC ` +
        "program's is 0xF0.";
    case "vz-ends-before-end-link":
      return `The file ends early: ${limit >= 0 ? `after line ${limit}` : "before its first line"} the program's ` +
        "end mark is missing.";
    case "vz-ends-inside-record":
      return `The file ends early, in the middle of a line (at byte ${count(size)}).`;
    case "vz-link-not-forward":
      return `The file is damaged at line ${limit} (byte ${count(size)}): the line's link to the next line points ` +
        "outside the program.";
    case "vz-record-without-end":
      return `The file is damaged at line ${limit} (byte ${count(size)}): the line does not end where its link says.`;
    // A program's refusal of an option (lintora-list's, and the other companions'): the page
    // gives the options, so the fault is the page's, said plainly.
    case "unknown-option":
      return `The page gave its program an option it does not know, ${name}: reload the page (your text is kept) ` +
        "and try again.";
    case "option-needs-value":
      return `The page gave its program's option ${name} no value: reload the page (your text is kept) and try again.`;
    case "option-takes-no-value":
      return `The page gave its program's option ${name} a value, and it takes none: reload the page (your text is ` +
        "kept) and try again.";
    case "codes-without-u":
      return "A string's bytes are shown as codes only in the listing as the machine's LIST shows it.";
    case "u-with-labels":
      return "The listing as the machine's LIST shows it has no labels: it cannot be made in labels mode.";
    case "output-replaces-input":
      return "The listing would be written over the file it lists: give it another name.";
    case "input-not-seekable":
      return "Labels mode reads the text twice, and this text could not be read a second time.";
    default:
      return problem.message.replace(/\n$/, "");
  }
}

// A warning of lintora's conversion (its line words aside) in the page's words.
export function warningWords(warning) {
  switch (warning.id) {
    case "unknown-escape":
      return `\\${warning.detail} is no escape: the ${warning.detail} is stored by itself and the backslash is ` +
        "dropped. For a backslash, type \\\\.";
    case "typed-deletes-line":
      return `Line ${warning.detail} holds only its number: typed in, that deletes the line ${warning.detail} ` +
        "written before it, and the .vz file, as typed, holds that line no more.";
    case "typed-deletes-no-line":
      return `Line ${warning.detail} holds only its number: typed in, that would delete a line ${warning.detail}, ` +
        "and there is none; nothing is stored for it.";
    case "typed-replaces-line":
      return `Line ${warning.detail} is written twice: typed in, the second replaces the first, and the .vz file, ` +
        "as typed, holds the second alone.";
    case "typed-out-of-order": {
      const [number, last] = warning.detail.split(" ");
      return `Line ${number} comes after line ${last}: typed in, it goes in its place among the lines, and the .vz ` +
        "file, as typed, holds it there.";
    }
    default:
      return warning.text;
  }
}

// What each kind of finding is, as the filters over the findings name it.
const kKindWords = {
  "else": "ELSE without a colon before it",
  "apostrophe": "' as a statement",
  "question": "? for PRINT",
  "data": "DATA text the machine reads otherwise",
  "data-sign": "A signed number in DATA",
  "exponent": "The power sign beside a letter",
  "glued": "Keywords inside names",
  "lowercase": "Lower case in a string (Colour Genie)",
  "genie-word": "Colour Genie words in a Laser program",
  "laser-word": "Laser words in a Colour Genie program",
  "blanked": "Words the Laser's LIST leaves out",
  "disk": "Commands of the Laser's disk unit",
  "undefined-line": "Lines named but not there",
  "variables": "Names that are one variable to the machine",
  "memory": "Too big for a machine's memory",
  "line-length": "Lines too long to type in",
  "order": "Lines that replace or go before others typed in",
  "percent": "% escapes",
  "backslash": "Backslashes taken for escapes",
  "bytes": "Bytes no typing gives",
  "syntax": "Syntax errors",
  "type": "Type mismatches",
  "value": "Values the machine refuses",
  "flow": "NEXT, RETURN or READ without their partner",
  "label": "Labels nothing can name",
};

// A kind of finding (its name, such as genie-word) in the page's words.
export function kindWords(kind) {
  return Object.hasOwn(kKindWords, kind) ? kKindWords[kind] : kind;
}

// A note of a listing about one line (or the file) in the page's words.
export function listNoteWords(note) {
  const at = note.number >= 0 ? `Line ${note.number}: ` : "";
  switch (note.id) {
    case "not-exact":
      return `${at}no source text gives these bytes exactly (${note.detail}); the listing shows the closest.`;
    case "list-stops":
      return `${at}the Laser's LIST stops the line at ${note.detail}, a code its keyword table leaves blank; ` +
        "the machine shows none of the rest.";
    case "line-number":
      return `${at}${note.detail}.`;
    case "unknown-load-address":
      return `The load address ${hex(Number(note.detail))} is neither machine's: the program is read as a Laser program.`;
    case "shown-as-codes":
      return `${at}control bytes and bytes above 0x7F are shown as {XX}.`;
    case "names-no-line":
      return `${at}${note.detail} names no line of the program, so it keeps its number.`;
    case "computed-line":
      return `${at}${note.detail} takes no line number here (computed or missing), so no label stands there.`;
    case "too-long-with-labels":
      return `${at}with its labels the line is longer than a line may be.`;
    case "empty-line":
      return `${at}an empty line, which labels mode does not keep.`;
    case "list-garbles":
      return `${at}the machine's LIST takes back the four characters before a ' stored alone, and fewer stand ` +
        "before it: the machine shows what an earlier line left; shown from the '.";
    default:
      return `${at}${note.id} ${note.detail}`.trim();
  }
}

// A .vz file's summary (lintora-list's facts) in the page's words.
export function summaryWords(summary) {
  const fits = summary.fits.map((f) => `the ${f.model} (to ${hex(f.top)}): ${f.fits ? "fits" : "too big"}`);
  return [
    `${summary.machine} program "${summary.name}"`,
    `${plural(summary.size, "byte")} at ${hex(summary.load_address)} to ${hex(summary.end_address - 1)}` +
      `${summary.broken ? " (up to where the file breaks)" : ""}, ${plural(summary.lines, "line")}`,
    fits.length > 0 ? `Memory: ${fits.join("; ")}` : "",
  ].filter((l) => l !== "").join("\n") + "\n";
}

// What a conversion made, in one sentence: the machine, the bytes, the
// addresses, the lines, and what to type to load its tape.
export function convertedWords(summary, tape) {
  const load = tape && tape.load_command ? ` Type ${tape.load_command} on the machine to load its tape.` : "";
  return `Converted for the ${summary.machine}: ${plural(summary.size, "byte")} at ${hex(summary.load_address)} to ` +
    `${hex(summary.end_address - 1)}, ${plural(summary.lines, "line")}.${load}`;
}

// What a check found, in one sentence.
export function checkedWords(findings, fixesDropped) {
  if (findings.length === 0) return "No findings: every line is stored as typing it in stores it.";
  const lines = new Set(findings.map((f) => f.line)).size;
  const fixable = findings.filter((f) => f.fixable).length;
  const fixes = fixable > 0 ? `; ${plural(fixable, "has a fix", "have fixes")} (Apply fixes, or Fix on a line)` : "";
  const dropped = fixesDropped ? "; with all their fixes the program would be too big for a .vz file, so none is made" : "";
  return `${plural(findings.length, "finding")} on ${plural(lines, "line")}${fixes}${dropped}.`;
}
