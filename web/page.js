// The page: an editor, the options and the buttons over the programs'
// WebAssembly. The programs run in a worker, so the page never waits on
// them; the machine's tokenizer also runs beside the editor, for the lines
// in view, to colour what the machine will take for keywords.
import { EditorState, RangeSetBuilder, StateEffect } from "@codemirror/state";
import {
  Decoration, EditorView, ViewPlugin, drawSelection, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, isolateHistory } from "@codemirror/commands";
import { highlightSelectionMatches, search, searchKeymap } from "@codemirror/search";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

import { drawScreen } from "./screen.js";
import { callProgram, ProgramRunner, workerSource } from "./worker.js";
import { checkedWords, convertedWords, listNoteWords, problemWords, summaryWords } from "./words.js";

const TOOL = { convert: 0, list: 1, tape: 2, check: 3, tokens: 4 };
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

let here = null;              // the module beside the page, for the tokenizer
let runner = null;            // the worker the programs run in
let sourceName = null;        // the opened .bas file's name, if one was opened
let latin1 = false;           // the opened file is no UTF-8: its bytes are kept one to a character
let view = null;
let version = 0;              // of the text: one more at each change
let shown = null;             // what the results belong to: { version } of the text, or { file: true }
let edits = [];               // the last check's edits of the source bytes, for the version of the text it checked
let fixedVersion = -1;
const urls = new Map();       // link id -> object URL it holds
let results = 0;              // runs that show results (Convert, a .vz opened): the last one's stand
let listingName = null;       // the name an opened .vz's listing takes as the text
let listingText = "";         // the listing as source text, and whether it is one character a byte
let listingLatin1 = false;
let dropsFile = () => {};      // opens a file dropped on the editor, once the page has started

// ---------------------------------------------------------------- running

// Runs a program in the worker on bytes: its status, file, output, messages and data.
function run(tool, words, input, name) {
  return runner.run(tool, words, input, name);
}

// A run that shows results: a function that tells whether it is still the
// last one begun, whose results the page shows (an older one's, answered
// later, would show another text's or options' files).
function beginResults() {
  const mine = ++results;
  return () => mine === results;
}

// What a button or a file starts: the page is busy until it is done.
let active = 0;
function task(work) {
  return async (...args) => {
    ++active;
    document.body.dataset.busy = "yes";
    try {
      await work(...args);
    } finally {
      if (--active === 0) document.body.dataset.busy = "no";
    }
  };
}

// Runs a program beside the page, at once: only for a line's tokens.
function runHere(tool, words, input, name) {
  return callProgram(here, tool, words, input, name).data;
}

// ---------------------------------------------------------------- text and bytes

function editorText() {
  return view.state.doc.toString();
}

// The bytes of a text: UTF-8, or, for a file that was no UTF-8, each
// character up to U+00FF one byte and any other (typed in since) in UTF-8.
function bytesOf(text) {
  if (!latin1 || !/[^\x00-\xff]/.test(text)) return latin1 ? Uint8Array.from(text, (c) => c.charCodeAt(0)) : encoder.encode(text);
  return Uint8Array.from([...text].flatMap((c) => (c.codePointAt(0) <= 0xff ? [c.codePointAt(0)] : [...encoder.encode(c)])));
}

// The bytes a character takes in `bytesOf`.
function bytesOfCharacter(point) {
  if (latin1 && point <= 0xff) return 1;
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

function textOf(bytes, asLatin1 = latin1) {
  if (!asLatin1) return decoder.decode(bytes);
  let text = "";
  for (let at = 0; at < bytes.length; at += 65536) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 65536));
  }
  return text;
}

function isUtf8(bytes) {
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

// The position in `text` (UTF-16 units) of the byte at `byteOffset` of its bytes.
function unitsAt(text, byteOffset) {
  if (latin1 && !/[^\x00-\xff]/.test(text)) return Math.min(byteOffset, text.length);
  let bytes = 0, units = 0;
  for (const ch of text) {
    if (bytes >= byteOffset) break;
    bytes += bytesOfCharacter(ch.codePointAt(0));
    units += ch.length;
  }
  return units;
}

function stem(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

// The program's name for its files: the opened file's, else the name field's.
function programName() {
  const name = stem(sourceName || $("name").value || "program");
  return name.replace(/[\\/:*?"<>|\x00-\x1f]/g, "_") || "program";
}

// ---------------------------------------------------------------- options

function typedOption() {
  return $("as-typed").checked ? ["--as-typed"] : [];
}

function machine() {
  return $("machine").value;
}

function options() {
  const words = ["-t", machine(), "-n", $("name").value, ...typedOption()];
  if ($("labels").checked) words.push("-l", "-s", $("start").value, "-i", $("step").value);
  return words;
}

function checkOptions() {
  const words = ["-t", machine(), ...typedOption()];
  if ($("labels").checked) words.push("-l", "-s", $("start").value, "-i", $("step").value);
  return words;
}

// ---------------------------------------------------------------- results

function offer(id, bytes, type, name) {
  const link = $(id);
  if (urls.has(id)) URL.revokeObjectURL(urls.get(id));
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  urls.set(id, url);
  link.href = url;
  link.download = name;
  link.querySelector(".size").textContent = `${bytes.length.toLocaleString("en")} bytes`;
  link.querySelector(".file-name").textContent = name;
  link.hidden = false;
}

function withdraw(id) {
  if (urls.has(id)) URL.revokeObjectURL(urls.get(id));
  urls.delete(id);
  $(id).removeAttribute("href");
  $(id).hidden = true;
}

// The results no longer belong to the text: marked so, until the next run.
function markStale() {
  if (shown === null || shown.file || shown.version === version) return;
  document.body.dataset.stale = "yes";
  $("stale-note").hidden = false;
}

function belongToText() {
  shown = { version };
  document.body.dataset.stale = "no";
  $("stale-note").hidden = true;
}

function clearListing() {
  $("edit-listing").hidden = true;
  drawScreen($("machine-view"), "", machine());
  for (const id of ["listing", "summary", "listing-messages", "listing-error"]) $(id).textContent = "";
  $("listing-error").hidden = true;
  $("listing-drop").classList.remove("partial");
}

function clearTapes() {
  for (const id of ["get-vz", "get-cas", "get-wav", "get-vzf0"]) withdraw(id);
  if (urls.has("player")) URL.revokeObjectURL(urls.get("player"));
  urls.delete("player");
  $("player").removeAttribute("src");
  $("downloads").hidden = true;
}

// The page's notes, each { text, line, column }: one that names a line is a
// link to it in the editor.
function showNotes(element, notes) {
  element.textContent = "";
  for (const note of notes) {
    if (note.line > 0) {
      const link = document.createElement("a");
      link.href = "#editor";
      link.textContent = note.text;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        goToLine(note.line, note.column || 1);
      });
      element.append(link, "\n");
    } else {
      element.append(note.text + "\n");
    }
  }
}

// The error that ended a run, in the page's words, as a note.
function problemNote(problem, memories = []) {
  const labelsLike = /^[ \t]*@[^:\n]*:/m.test(editorText());
  const words = problemWords(problem, { labelsLike, step: Number($("step").value), memories });
  return { text: words, line: problem.line };
}

// A warning of lintora's, as a note.
function warningNote(warning) {
  return { text: `Line ${warning.line}: ${warning.text}`, line: warning.line };
}

// Selects from the byte at `column` of line `line` to the line's end.
function goToLine(line, column) {
  const doc = view.state.doc;
  const target = doc.line(Math.max(1, Math.min(line, doc.lines)));
  const from = target.from + Math.min(unitsAt(target.text, column - 1), target.length);
  view.dispatch({ selection: { anchor: from, head: target.to }, scrollIntoView: true });
  view.focus();
}

// Brings the results into view where they stand below the page's first
// screen (a phone's one column); beside the editor they are in view already.
function showResults() {
  if ($("results").getBoundingClientRect().top > window.innerHeight * 0.75) {
    $("results").scrollIntoView({ block: "start" });
  }
}

async function convert() {
  const name = programName();
  const started = version;
  const current = beginResults();
  $("convert-note").hidden = true;
  const result = await run(TOOL.convert, options(), bytesOf(editorText()), name);
  if (!current()) return;
  const { problem, warnings = [], memories } = result.data;
  const notes = warnings.map(warningNote);
  clearFindings();
  // A .vz file of a header, the byte before the first line and the end link holds no line.
  const empty = result.status === 0 && result.file.length <= 27;
  if (result.status !== 0 || empty) {
    // Nothing of an earlier program stays: it is not this text's.
    clearTapes();
    clearListing();
    if (problem) notes.unshift(problemNote(problem, memories));
    if (empty) notes.unshift({ text: "No program lines: the text holds no line to convert, so there is no file or tape to make." });
    showNotes($("messages"), notes);
    $("listing-error").textContent = empty ? "No listing: no program lines." : "No listing: the conversion failed (see the messages).";
    $("listing-error").hidden = false;
    belongToText();
    return;
  }
  const tape = await offerTapes(result.file, name, undefined, current);
  if (!current()) return;
  const summary = await list(result.file, name + ".vz");
  if (!current()) return;
  if (summary) notes.unshift({ text: convertedWords(summary, tape) });
  showNotes($("messages"), notes);
  await noteFindings();
  shown = { version: started };
  document.body.dataset.stale = "no";
  $("stale-note").hidden = true;
  markStale();
}

// The downloads of a .vz file: itself, its tapes (`tapeWords` choose the
// machine, none for the file's own) and its VZF0 copy.
// `current` tells whether the run they belong to is still the last one;
// if not, nothing is offered.
async function offerTapes(vz, name, tapeWords = ["-t", machine()], current = () => true) {
  const vzName = name + ".vz";
  const [cas, wav, vzf0] = await Promise.all([
    run(TOOL.tape, [...tapeWords, "-f", "cas"], vz, vzName),
    run(TOOL.tape, [...tapeWords, "-f", "wav"], vz, vzName),
    run(TOOL.tape, ["-f", "vz"], vz, vzName),
  ]);
  if (!current()) return null;
  offer("get-vz", vz, "application/octet-stream", vzName);
  const tape = cas.status === 0 ? cas.data.tape : null;
  $("tape-messages").textContent = tape ? tapeNote(tape) : problemWords(cas.data.problem) + "\n";
  if (tape) {
    offer("get-cas", cas.file, "application/octet-stream", name + ".cas");
    $("cload").textContent = tape.load_command;
    $("tape-machine").textContent = tape.machine;
  } else {
    withdraw("get-cas");
  }
  if (wav.status === 0) {
    offer("get-wav", wav.file, "audio/wav", name + ".wav");
    if (urls.has("player")) URL.revokeObjectURL(urls.get("player"));
    const url = URL.createObjectURL(new Blob([wav.file], { type: "audio/wav" }));
    urls.set("player", url);
    $("player").src = url;
  } else {
    withdraw("get-wav");
  }
  if (vzf0.status === 0) offer("get-vzf0", vzf0.file, "application/octet-stream", name + "-vzf0.vz");
  $("downloads").hidden = false;
  return tape;
}

// What the tape carries that its owner may not expect: the Colour Genie
// keeps the name's first character only.
function tapeNote(tape) {
  return tape.machine === "Colour Genie" && tape.name.length > 1
    ? `The Colour Genie keeps only the name's first character: ${tape.name[0]}\n` : "";
}

// Lists a .vz file: the machine's screen, the text that converts back, the
// summary. Returns the summary, or null for a file that is no program.
async function list(vz, name) {
  const [screen, plain] = await Promise.all([
    run(TOOL.list, ["-u", "--codes"], vz, name),
    run(TOOL.list, typedOption(), vz, name),
  ]);
  const summary = plain.data.summary;
  const known = summary.machine !== "unknown";
  drawScreen($("machine-view"), screen.out, summary.machine === "Colour Genie" ? "2" : "1");
  // Bytes that are no UTF-8 stay one to a character, as a file of them opens.
  listingLatin1 = !isUtf8(plain.outBytes);
  listingText = textOf(plain.outBytes, listingLatin1);
  $("listing").textContent = listingText;
  $("summary").textContent = known || plain.status === 0 ? summaryWords(summary) : "";
  const failed = plain.status !== 0;
  // A file that ends early: the error first, and the listing marked as a part.
  $("listing-error").textContent = failed ? problemWords(plain.data.problem) + "\n" : "";
  $("listing-error").hidden = !failed;
  $("listing-drop").classList.toggle("partial", failed);
  // What the listings tell of their lines, each once.
  const notes = [...new Set([...plain.data.notes, ...screen.data.notes].map((n) => listNoteWords(n) + "\n"))];
  $("listing-messages").textContent = failed ? "" : notes.join("");
  return plain.status === 0 ? summary : null;
}

// ---------------------------------------------------------------- findings

let findings = [];  // of the last check: { kind, line, column, severity, message, fixable, number }
let hiddenKinds = new Set();  // the kinds the filters leave out

// Where a finding stands in the editor: its word (a name, a keyword, a
// number), or the one character where no word begins.
function positionOf(finding) {
  const doc = view.state.doc;
  const line = doc.line(Math.max(1, Math.min(finding.line, doc.lines)));
  const at = Math.min(unitsAt(line.text, finding.column - 1), line.length);
  const word = /^[A-Za-z0-9$%]+/.exec(line.text.slice(at));
  const from = line.from + at;
  return { from, to: Math.min(from + (word ? word[0].length : 1), line.to) };
}

function clearFindings() {
  findings = [];
  $("convert-note").hidden = true;
  view.dispatch(setDiagnostics(view.state, []));
  $("findings").textContent = "";
}

// The findings marked in the editor and listed by line, each with its BASIC
// line number and a Fix where it has one; above the list, the kinds as
// filters with their counts.
function showFindings() {
  const shownFindings = findings.filter((f) => !hiddenKinds.has(f.kind));
  const diagnostics = shownFindings.map((f) => {
    const { from, to } = positionOf(f);
    const diagnostic = { from, to, severity: f.severity, message: `${f.message} [${f.kind}]` };
    if (f.fixable) diagnostic.actions = [{ name: "Fix", apply: () => fixOne(f.line) }];
    return diagnostic;
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));
  const box = $("findings");
  box.textContent = "";
  if (findings.length === 0) return;
  const byKind = new Map();
  for (const f of findings) byKind.set(f.kind, (byKind.get(f.kind) || 0) + 1);
  const filters = document.createElement("div");
  filters.className = "kind-filters";
  filters.setAttribute("role", "group");
  filters.setAttribute("aria-label", "Kinds of finding shown");
  for (const [kind, n] of [...byKind].sort((a, b) => (a[0] < b[0] ? -1 : 1))) {
    const label = document.createElement("label");
    label.dataset.kind = kind;
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = !hiddenKinds.has(kind);
    box.addEventListener("change", () => {
      if (box.checked) hiddenKinds.delete(kind);
      else hiddenKinds.add(kind);
      showFindings();
    });
    label.append(box, ` ${kind} (${n})`);
    filters.append(label);
  }
  const items = document.createElement("ol");
  items.className = "finding-list";
  for (const f of shownFindings) {
    const item = document.createElement("li");
    item.dataset.kind = f.kind;
    item.dataset.line = f.line;
    const link = document.createElement("a");
    link.href = "#editor";
    const number = f.number !== undefined ? `line ${f.number}` : `text line ${f.line}`;
    link.textContent = `${number} (${f.line}:${f.column}): ${f.message} [${f.kind}]`;
    link.addEventListener("click", (event) => {
      event.preventDefault();
      const { from, to } = positionOf(f);
      view.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
      view.focus();
    });
    item.append(link);
    if (f.fixable) {
      const button = document.createElement("button");
      button.className = "fix-one";
      button.textContent = "Fix";
      button.title = "Fix this line as Apply fixes does";
      button.addEventListener("click", () => fixOne(f.line));
      item.append(" ", button);
    }
    items.append(item);
  }
  box.append(filters, items);
}

// Checks the text as it is, with the options shown: the findings marked in
// the editor and listed; the check's result, or null when the text changed
// meanwhile and the findings are not its own.
async function findFindings() {
  const text = editorText();
  const started = version;
  const result = await run(TOOL.check, checkOptions(), bytesOf(text), sourceName || "program.bas");
  if (started !== version) return { result, own: false };
  const data = result.data;
  const numbers = new Map((data.numbers || []).map(([line, number]) => [line, number]));
  findings = (data.findings || []).map((f) => ({ ...f, number: numbers.get(f.line) }));
  edits = data.edits || [];
  fixedVersion = version;
  showFindings();
  return { result, own: true };
}

// The page's note of a check: what it found, or the error that ended it.
function checkNotes(result) {
  if (result.data.problem) return [problemNote(result.data.problem)];
  return [{ text: checkedWords(result.data.findings, result.data.fixes_dropped) }];
}

async function check() {
  $("convert-note").hidden = true;
  const { result } = await findFindings();
  showNotes($("messages"), checkNotes(result));
  return result;
}

// After a conversion, the checker's findings for the same text and options,
// and in one line how many lines they are on.
async function noteFindings() {
  const { own } = await findFindings();
  if (!own) return;
  const lines = new Set(findings.map((f) => f.line)).size;
  const asTyped = $("as-typed").checked;
  const s = lines === 1 ? "" : "s";
  $("convert-note").textContent = lines === 0
    ? (asTyped ? "Converted as typed; the checker finds nothing to look at." : "Converted; every line runs as typed in.")
    : (asTyped ? `Converted as typed; ${lines} line${s} to look at (see the findings).`
               : `Converted; ${lines} line${s} will not run as typed in (see the findings).`);
  $("convert-note").hidden = false;
}

// Replaces the text by what --fix makes of it, in one change that Ctrl+Z undoes.
async function fix() {
  const text = editorText();
  const result = await run(TOOL.check, [...checkOptions(), "--fix"], bytesOf(text), sourceName || "program.bas");
  const fixed = result.data.findings ? result.data.findings.filter((f) => f.fixable).length : 0;
  if (result.status !== 2 && editorText() === text) {
    const fixedSource = textOf(result.file);
    if (fixedSource !== text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: fixedSource },
                      annotations: isolateHistory.of("full") });
    }
  }
  clearFindings();
  // What the fixes leave stays marked.
  if (result.status === 2) {
    showNotes($("messages"), checkNotes(result));
    return;
  }
  await findFindings();
  const made = `Fixed ${fixed === 1 ? "1 finding" : `${fixed.toLocaleString("en")} findings`}.`;
  const left = findings.length === 0 ? "Nothing is left to look at." : `Left: ${checkedWords(findings, false)}`;
  showNotes($("messages"), [{ text: `${made} ${left}` }]);
}

// The edits of the check that fall in text line `number`, as editor changes.
function lineChanges(number) {
  const doc = view.state.doc;
  const line = doc.line(number);
  const before = bytesOf(doc.sliceString(0, line.from)).length;
  const size = bytesOf(line.text).length;
  return edits.filter((e) => e.offset >= before && e.offset <= before + size).map((e) => ({
    from: line.from + unitsAt(line.text, e.offset - before),
    to: line.from + unitsAt(line.text, Math.min(e.offset + e.erase - before, size)),
    insert: textOf(Uint8Array.from(e.insert)),
  }));
}

// Fixes one line as --fix fixes it (a line's fixes go together), then checks again.
async function fixLine(number) {
  // After an edit the fixes are those of another text: checked again first.
  if (fixedVersion !== version) await findFindings();
  if (fixedVersion !== version || number > view.state.doc.lines) return;
  const changes = lineChanges(number);
  if (changes.length > 0) view.dispatch({ changes, annotations: isolateHistory.of("full") });
  await check();
}

const fixOne = task(fixLine);

// ---------------------------------------------------------------- the editor

const refreshKeywords = StateEffect.define();
const keywordMark = Decoration.mark({ class: "keyword" });
const commentMark = Decoration.mark({ class: "source-comment" });

// The keywords the machine's own tokenizer finds in each line in view.
const keywords = ViewPlugin.fromClass(
  class {
    constructor(v) {
      this.decorations = this.build(v);
    }
    update(u) {
      if (u.docChanged || u.viewportChanged || u.transactions.some((t) => t.effects.some((e) => e.is(refreshKeywords)))) {
        this.decorations = this.build(u.view);
      }
    }
    build(v) {
      const builder = new RangeSetBuilder();
      if (here === null) return builder.finish();
      let last = -1;
      for (const { from, to } of v.visibleRanges) {
        for (let pos = from; pos <= to;) {
          const line = v.state.doc.lineAt(pos);
          pos = line.to + 1;
          if (line.number <= last || line.length === 0 || line.length > 4096) continue;
          last = line.number;
          // A line that begins with # is the source's own comment: lintora drops it whole.
          if (line.text.startsWith("#")) {
            builder.add(line.from, line.to, commentMark);
            continue;
          }
          const bytes = bytesOf(line.text);
          for (const [at, length] of runHere(TOOL.tokens, ["-t", machine(), ...typedOption()], bytes, "").tokens) {
            const a = unitsAt(line.text, at), b = unitsAt(line.text, at + length);
            // Words only: the operators are codes too, but read as they stand.
            if (b > a && /^[A-Za-z]/.test(line.text.slice(a, b))) builder.add(line.from + a, line.from + b, keywordMark);
          }
        }
      }
      return builder.finish();
    }
  },
  { decorations: (v) => v.decorations },
);

function extensions() {
  return [
    // Only a line feed ends a line, as in the programs: a CR alone is a
    // character of its line, and CR LF a line end with the CR before it.
    EditorState.lineSeparator.of("\n"),
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightSpecialChars(),
    history(),
    drawSelection(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    search({ top: true }),
    lintGutter(),
    keywords,
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap]),
    EditorView.contentAttributes.of({ "aria-label": "BASIC source text", spellcheck: "false" }),
    // A file dropped on the text opens as a file (a .vz is listed), before the editor would paste it in.
    EditorView.domEventHandlers({
      drop(event) {
        const file = event.dataTransfer?.files?.[0];
        if (!file) return false;
        event.preventDefault();
        event.stopPropagation();
        $("editor").classList.remove("dragging");
        dropsFile(file);
        return true;
      },
    }),
    EditorView.updateListener.of((u) => {
      if (!u.docChanged) return;
      ++version;
      markStale();
      keep();
    }),
  ];
}

function setText(text) {
  view.setState(EditorState.create({ doc: text, extensions: extensions() }));
  ++version;
  markStale();
  keep();
}

// Replaces the whole text in one change that Ctrl+Z undoes: an opened file
// never loses the text that was there.
function replaceText(text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, annotations: isolateHistory.of("full") });
}

// ---------------------------------------------------------------- files

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

async function openSource(file) {
  const bytes = await readFile(file);
  sourceName = file.name;
  // Nothing of the last program stays beside another text.
  clearTapes();
  clearListing();
  $("messages").textContent = "";
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    latin1 = false;
  } catch {
    latin1 = true;
    text = textOf(bytes);
  }
  replaceText(text);
  clearFindings();
  // The name on the tape follows the file's, unless one was typed: the
  // machines' characters only, in the capitals their keyboards type.
  if ($("name").value === "out.vz") {
    $("name").value = stem(file.name).toUpperCase().replace(/[^\x20-\x7e]/g, "_").slice(0, 16) || "out.vz";
  }
}

async function openVz(file) {
  const bytes = await readFile(file);
  const current = beginResults();
  clearTapes();
  $("messages").textContent = "";  // a conversion's, which is not this file's
  await list(bytes, file.name);
  if (!current()) return;
  // Its tapes too, for the machine its load address names, and the .vz
  // with the common magic: what an owner makes of a downloaded program first.
  if ($("listing-error").hidden) await offerTapes(bytes, stem(file.name), [], current);
  if (!current()) return;
  // Its listing can become the text to change, as the mode lists it.
  listingName = stem(file.name) + ".bas";
  $("edit-listing").hidden = $("listing").textContent === "";
  shown = { file: true };
  document.body.dataset.stale = "no";
  $("stale-note").hidden = true;
}

function saveSource(event) {
  const link = event.currentTarget;
  if (urls.has("get-source")) URL.revokeObjectURL(urls.get("get-source"));
  const url = URL.createObjectURL(new Blob([bytesOf(editorText())], { type: "text/plain" }));
  urls.set("get-source", url);
  link.href = url;
  link.download = programName() + ".bas";
}

// A file dropped or opened where a source goes: a .vz file is listed, as
// one opened as a .vz is, and never pasted in as bytes.
function isVzFile(file, bytes) {
  if (/\.vzf?$/i.test(file.name)) return true;
  const magic = String.fromCharCode(...bytes.subarray(0, 4));
  return bytes.length >= 24 && (bytes[21] === 0xf0 || bytes[21] === 0xf1) &&
    ["VZF0", "VZFO", "  \0\0", "UZF0"].includes(magic);
}

async function openDropped(file) {
  const bytes = await readFile(file);
  return isVzFile(file, bytes) ? openVz(file) : openSource(file);
}

function dropTarget(element, open) {
  element.addEventListener("dragover", (event) => {
    event.preventDefault();
    element.classList.add("dragging");
  });
  element.addEventListener("dragleave", () => element.classList.remove("dragging"));
  element.addEventListener("drop", (event) => {
    event.preventDefault();
    element.classList.remove("dragging");
    if (event.dataTransfer.files.length > 0) open(event.dataTransfer.files[0]);
  });
}

// ---------------------------------------------------------------- what the browser keeps

// The text, the options and the file name are kept in the browser's storage,
// so that a reload or a closed tab loses nothing; a text too big for it is
// not kept (the last one kept stays).
const kStored = "lintora.page";
const kOptionIds = ["machine", "labels", "as-typed", "start", "step", "name"];
const kKeptText = 1 << 20;
let keepTimer = null;

function keep() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(() => {
    const text = editorText();
    const options = {};
    for (const id of kOptionIds) options[id] = $(id).type === "checkbox" ? $(id).checked : $(id).value;
    let stored = {};
    try {
      stored = JSON.parse(localStorage.getItem(kStored) || "{}");
    } catch {
      stored = {};
    }
    stored.options = options;
    stored.sourceName = sourceName;
    if (text.length <= kKeptText && !latin1) stored.text = text;
    try {
      localStorage.setItem(kStored, JSON.stringify(stored));
    } catch {
      // storage full or refused: the page goes on without
    }
  }, 200);
}

// What was kept, or null the first time.
function kept() {
  try {
    return JSON.parse(localStorage.getItem(kStored) || "null");
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------- start

async function start() {
  const moduleSource = $("lintora-module").textContent;
  const createLintora = new Function(moduleSource + "\nreturn createLintora;")();
  const workerUrl = URL.createObjectURL(new Blob([workerSource(moduleSource)], { type: "text/javascript" }));
  runner = new ProgramRunner(new Worker(workerUrl));

  // The page opens as it was left; the first time with the example, and as
  // typed on the machine, which stores what typing the text in stores.
  const previous = kept();
  if (previous === null) {
    $("as-typed").checked = true;
  } else {
    for (const id of kOptionIds) {
      const value = previous.options?.[id];
      if (value === undefined) continue;
      if ($(id).type === "checkbox") $(id).checked = value === true;
      else $(id).value = value;
    }
    if (typeof previous.sourceName === "string") sourceName = previous.sourceName;
  }
  const initialText = typeof previous?.text === "string" ? previous.text : $("initial-source").textContent;
  view = new EditorView({
    state: EditorState.create({ doc: initialText, extensions: extensions() }),
    parent: $("editor"),
  });
  $("convert").addEventListener("click", task(async () => { await convert(); showResults(); }));
  $("check").addEventListener("click", task(async () => { await check(); showResults(); }));
  $("fix").addEventListener("click", task(fix));
  $("get-source").addEventListener("click", saveSource);
  $("edit-listing").addEventListener("click", () => {
    sourceName = listingName;
    latin1 = listingLatin1;
    replaceText(listingText);
    clearFindings();
    view.focus();
  });
  // First line and Step only in labels mode, whose options they are.
  const labelOptions = () => $("labels").closest("fieldset").classList.toggle("labels-on", $("labels").checked);
  $("labels").addEventListener("change", labelOptions);
  labelOptions();
  for (const id of kOptionIds) {
    $(id).addEventListener("change", () => {
      ++version;
      markStale();
      view.dispatch({ effects: refreshKeywords.of(null) });
      keep();
    });
  }
  const opensSource = task(openSource), opensVz = task(openVz);
  $("open-source").addEventListener("change", (e) => e.target.files[0] && opensSource(e.target.files[0]));
  $("open-vz").addEventListener("change", (e) => e.target.files[0] && opensVz(e.target.files[0]));
  dropsFile = task(openDropped);
  dropTarget($("editor"), dropsFile);
  dropTarget($("listing-drop"), opensVz);
  clearListing();
  // For the tests and the benchmark.
  window.lintora = {
    run, TOOL, text: editorText, view: () => view,
    setText: (text) => {  // a new text, as a UTF-8 file opened gives
      latin1 = false;
      setText(text);
    },
    selection: () => view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to),
    liveUrls: () => urls.size,
  };
  document.body.dataset.busy = "no";
  window.lintoraReady = true;
  document.body.dataset.ready = "yes";
  // The programs run in the worker, and the page takes typing now; the
  // keywords are coloured once the module beside the page, which finds them,
  // is made, in a task of its own after this one.
  await new Promise((resolve) => setTimeout(resolve, 0));
  here = await createLintora();
  view.dispatch({ effects: refreshKeywords.of(null) });
  document.body.dataset.keywords = "yes";
}

start();
