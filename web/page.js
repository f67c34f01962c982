// The page: an editor, the options and the buttons over the programs'
// WebAssembly. The programs run in a worker, so the page never waits on
// them; the machine's tokenizer also runs beside the editor, for the lines
// in view, to colour what the machine will take for keywords.
import { Compartment, EditorState, RangeSetBuilder, StateEffect, StateField, Transaction } from "@codemirror/state";
import {
  Decoration, EditorView, ViewPlugin, drawSelection, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, hoverTooltip, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, invertedEffects, isolateHistory } from "@codemirror/commands";
import { highlightSelectionMatches, search, searchKeymap } from "@codemirror/search";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

import { drawScreen } from "./screen.js";
import { callProgram, ProgramRunner, workerSource } from "./worker.js";
import {
  checkedWords, convertedWords, kindWords, listNoteWords, problemWords, summaryWords, warningWords,
} from "./words.js";

const TOOL = { convert: 0, list: 1, tape: 2, check: 3, tokens: 4, renumber: 5, help: 6 };
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

let here = null;              // the module beside the page, for the tokenizer
let runner = null;            // the worker the programs run in
// What the text in the editor is, kept with it (so that Ctrl+Z of an open
// gives back the name too): mirrored here after each change.
let sourceName = null;        // the opened .bas file's name, if one was opened
let latin1 = false;           // the opened file is no UTF-8: its bytes are kept one to a character
let typedTapeName = "";       // the name typed in "Name on the tape" for this text, or none
let view = null;
let version = 0;              // of the text: one more at each change
let shown = null;             // what the results belong to: { version, label } of the text, or { file, label }
let edits = [];               // the last check's edits of the source bytes, for the version of the text it checked
let fixedVersion = -1;
const urls = new Map();       // link id -> object URL it holds
let results = 0;              // runs that show results (Convert, a .vz opened): the last one's stand
let listing = null;           // what an opened .vz's listing is as the text: { name, machine, tape }
let listedMachine = "1";      // the machine of the last listing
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

// Runs a program beside the page, at once: only for a line's tokens and their help.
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

// The program's name for its files: the opened file's, else the name typed
// for the tape, else "program".
function programName() {
  const name = stem(sourceName || typedTapeName || "program");
  return name.replace(/[\\/:*?"<>|\x00-\x1f]/g, "_") || "program";
}

// The name on the tape: the one typed for this text, else the opened file's
// in the machines' characters and the capitals their keyboards type, else
// PROGRAM. Never the name of a file the text is no longer.
function tapeName() {
  if (typedTapeName !== "") return typedTapeName;
  const name = sourceName ? stem(sourceName).toUpperCase().replace(/[^\x20-\x7e]/g, "_").slice(0, 16) : "";
  return name || "PROGRAM";
}

// The source the results of a run on the text come from, in the page's words.
function textLabel() {
  return sourceName ? `From your text (opened as ${sourceName})` : "From your text";
}

// ---------------------------------------------------------------- options

function typedOption() {
  return $("as-typed").checked ? ["--as-typed"] : [];
}

function machine() {
  return $("machine").value;
}

function options() {
  const words = ["-t", machine(), "-n", tapeName(), ...typedOption()];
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

// The results no longer belong to the text as it is (it or an option
// changed since), or belong to a .vz file and not to the text: marked so at
// once, until the next run.
function markStale() {
  if (shown === null || (shown.file === undefined && shown.version === version)) return;
  document.body.dataset.stale = "yes";
  $("stale-note").textContent = shown.file === undefined
    ? "These results are of the text as it was before your last change: Convert or Check again."
    : `These results are of ${shown.file}, not of the text in the editor: Convert or Check for the text's.`;
  $("stale-note").hidden = false;
}

// The results shown belong to `source`: { version } of the text, or { file } a .vz file's name.
function belongTo(source) {
  shown = { ...source, label: source.file === undefined ? textLabel() : `From ${source.file}` };
  $("results-source").textContent = shown.label;
  $("results-source").hidden = false;
  document.body.dataset.stale = "no";
  document.body.dataset.source = source.file === undefined ? "text" : "file";
  $("stale-note").hidden = true;
  markStale();
}

function belongToText() {
  belongTo({ version });
}

function clearListing() {
  $("edit-listing").hidden = true;
  drawScreen($("machine-view"), "", machine());
  for (const id of ["listing", "summary", "listing-messages", "listing-error"]) $(id).textContent = "";
  $("listing-error").hidden = true;
  $("listing-drop").classList.remove("partial");
  $("listing-drop").classList.add("empty");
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
  const words = problemWords(problem, { labelsLike, step: Number($("step").value), memories, lineName: lineWords });
  return { text: words, line: problem.line };
}

// The BASIC line number of text line `line`, where the last check knew it.
function basicLine(line) {
  return numbersOf.get(line);
}

// "Line 110" for text line 12 of a numbered program: the BASIC line, with
// the editor's line beside it only where the two differ.
function lineWords(line) {
  let number = basicLine(line);
  // A line the check did not reach (the one lintora refuses): the number it starts with.
  if (number === undefined && !$("labels").checked && line <= view.state.doc.lines) {
    const stated = /^[ \t]*(\d+)/.exec(view.state.doc.line(line).text);
    if (stated) number = Number(stated[1]);
  }
  if (number === undefined) return `Text line ${line}`;
  return number === line ? `Line ${number}` : `Line ${number} (text line ${line})`;
}

// Whether lintora's warning `w` says what the checker's finding `f` says:
// an escape in lintora's text, which the checker's finding tells more of, or
// what typing the line in does to the lines before it (as typed).
function sameWarning(f, w) {
  return ((f.kind === "backslash" || f.kind === "percent") && w.id === "unknown-escape") ||
    (f.kind === "order" && typeof w.id === "string" && w.id.startsWith("typed-"));
}

// A warning of lintora's, as a note.
function warningNote(warning) {
  return { text: `${lineWords(warning.line)}: ${warningWords(warning)}`, line: warning.line };
}

// Selects from the byte at `column` of line `line` to the line's end.
function goToLine(line, column) {
  const doc = view.state.doc;
  const target = doc.line(Math.max(1, Math.min(line, doc.lines)));
  const from = target.from + Math.min(unitsAt(target.text, column - 1), target.length);
  view.dispatch({ selection: { anchor: from, head: target.to }, scrollIntoView: true });
  focusEditor();
}

// Focuses the editor with its top in view: on a phone the page would
// otherwise scroll to the line and leave the editor's top above the screen.
function focusEditor() {
  view.focus();
  const top = $("editor").getBoundingClientRect().top;
  if (top < 0 || top > window.innerHeight * 0.6) window.scrollTo({ top: Math.max(0, window.scrollY + top - 8) });
}

// Brings the results into view where they stand below the page's first
// screen (a phone's one column); beside the editor they are in view already.
function showResults() {
  if ($("results").getBoundingClientRect().top > window.innerHeight * 0.75) {
    $("results").scrollIntoView({ block: "start" });
  }
}

// The summary above the results: `kind` "ok", "stops" or "failed", and its words.
function setSummary(kind, words) {
  const note = $("convert-note");
  note.textContent = words;
  note.dataset.kind = kind;
  note.hidden = words === "";
}

async function convert() {
  const name = programName();
  const started = version;
  const current = beginResults();
  const text = editorText();
  // The checker's findings for the same text and options: they tell whether the program will stop.
  const [result, checked] = await Promise.all([run(TOOL.convert, options(), bytesOf(text), name), findFindings()]);
  if (!current()) return;
  const { problem, warnings = [], memories } = result.data;
  // Each thing said once: a warning the checker also finds on that line is in the findings.
  const notes = warnings.filter((w) => !findings.some((f) => f.line === w.line && sameWarning(f, w))).map(warningNote);
  // A .vz file of a header, the byte before the first line and the end link holds no line.
  const empty = result.status === 0 && result.file.length <= 27;
  $("messages").classList.toggle("failed", result.status !== 0);
  if (result.status !== 0 || empty) {
    // Nothing of an earlier program stays: it is not this text's.
    clearTapes();
    clearListing();
    if (problem) notes.unshift(problemNote(problem, memories));
    showNotes($("messages"), notes);
    setSummary("failed", empty
      ? "Nothing converted: the text holds no program line, so there is no file or tape to make."
      : "Not converted: no file was made. The message below says why.");
    $("listing-error").textContent = empty ? "No listing: no program lines." : "No listing: the conversion failed (see the messages).";
    $("listing-error").hidden = false;
    belongTo({ version: started });
    return;
  }
  const tape = await offerTapes(result.file, name, undefined, current);
  if (!current()) return;
  const summary = await list(result.file, name + ".vz");
  if (!current()) return;
  if (summary) notes.unshift({ text: convertedWords(summary, tape) });
  showNotes($("messages"), notes);
  summarize(checked.own, "Converted");
  // How to run it on the machine: the text saved as name.bas, with the options converted with.
  $("run-command").textContent = ["lintora-run", ...checkOptions(), name + ".bas"].join(" ").replace(/^lintora-run -t 1 /, "lintora-run ");
  belongTo({ version: started });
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
  listedMachine = summary.machine === "Colour Genie" ? "2" : "1";
  drawScreen($("machine-view"), screen.out, listedMachine);
  // Bytes that are no UTF-8 stay one to a character, as a file of them opens.
  listingLatin1 = !isUtf8(plain.outBytes);
  listingText = textOf(plain.outBytes, listingLatin1);
  $("listing").textContent = listingText;
  $("summary").textContent = known || plain.status === 0 ? summaryWords(summary) : "";
  const failed = plain.status !== 0;
  // A file that ends early: the error first, and the listing marked as a part.
  $("listing-error").textContent = failed ? problemWords(plain.data.problem) + "\n" : "";
  $("listing-error").hidden = !failed;
  // A file of which nothing lists shows no headings over nothing, partial or not.
  const nothing = listingText === "" && screen.out.trim() === "";
  $("listing-drop").classList.toggle("partial", failed && !nothing);
  $("listing-drop").classList.toggle("empty", nothing);
  // What the listings tell of their lines, each once.
  const notes = [...new Set([...plain.data.notes, ...screen.data.notes].map((n) => listNoteWords(n) + "\n"))];
  $("listing-messages").textContent = failed ? "" : notes.join("");
  return plain.status === 0 ? summary : null;
}

// ---------------------------------------------------------------- findings

let numbersOf = new Map();  // of the last check: each text line's BASIC line number
let findings = [];  // of the last check: { kind, line, column, severity, stops, error, message, fixable, number }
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

// Apply fixes is offered unless the check of the text as it is found nothing to fix.
function markFixable() {
  $("fix").disabled = fixedVersion === version && !findings.some((f) => f.fixable);
}

function clearFindings() {
  findings = [];
  numbersOf = new Map();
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
    const diagnostic = { from, to, severity: gravityOf(f) === "warning" ? "warning" : "error", message: f.message };
    if (f.fixable) diagnostic.actions = [{ name: "Fix", apply: () => fixOne(f.line) }];
    return diagnostic;
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));
  const box = $("findings");
  box.textContent = "";
  markFixable();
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
    label.append(box, ` ${kindWords(kind)} (${n})`);
    filters.append(label);
  }
  const items = document.createElement("ol");
  items.className = "finding-list";
  for (const f of [...shownFindings].sort(byLine)) {
    const item = document.createElement("li");
    const gravity = gravityOf(f);
    item.className = gravity;
    Object.assign(item.dataset, { kind: f.kind, line: f.line, column: f.column, message: f.message, gravity });
    const mark = document.createElement("span");
    mark.className = "mark";
    mark.textContent = gravity === "warning" ? "\u26a0" : "\u2716";
    mark.title = gravity === "error" ? "The machine stops here" : gravity === "stop" ? "The machine stops here if it gets here" : "A warning";
    const link = document.createElement("a");
    link.href = "#editor";
    link.textContent = `${lineWords(f.line)}: ${f.message}`;
    link.addEventListener("click", (event) => {
      event.preventDefault();
      const { from, to } = positionOf(f);
      view.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
      focusEditor();
    });
    item.append(mark, " ", link);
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
  numbersOf = new Map((data.numbers || []).map(([line, number]) => [line, number]));
  findings = (data.findings || []).map((f) => ({ ...f, number: numbersOf.get(f.line) }));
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

// How a finding is shown, from what its kind says of the program running
// (the check's data, never its message): "error" (the machine surely stops
// there), "stop" (it stops there if it gets there) or "warning".
function gravityOf(finding) {
  return finding.stops === "surely" ? "error" : finding.stops === "if-reached" ? "stop" : "warning";
}

const byLine = (a, b) => a.line - b.line || a.column - b.column;

// What the findings say of the program running, first: where it will stop,
// or may stop, and with the machine's error the finding gives.
function stopWords() {
  const at = (f) => (f.number !== undefined ? `line ${f.number}` : `text line ${f.line}`);
  const error = findings.filter((f) => gravityOf(f) === "error").sort(byLine)[0];
  if (error) return `Will stop with ${error.error || (error.kind === "syntax" ? "a syntax error" : "an error")} at ${at(error)}.`;
  const stop = findings.filter((f) => gravityOf(f) === "stop").sort(byLine)[0];
  if (stop) return stop.error ? `Stops with ${stop.error} at ${at(stop)} if it gets there.` : `Stops at ${at(stop)} if it gets there.`;
  return "";
}

// The summary of a Convert or a Check on the text: where the program will
// stop before anything else, then what was made and found.
function summarize(own, verb) {
  if (!own) return setSummary("", "");
  const stops = stopWords();
  const errors = findings.filter((f) => gravityOf(f) !== "warning").length;
  const warnings = findings.length - errors;
  const counted = [errors ? plural(errors, "error") : "", warnings ? plural(warnings, "warning") : ""].filter(Boolean);
  const found = counted.length ? `the checker finds ${counted.join(" and ")} (see the findings)` : "the checker finds nothing to look at";
  const made = verb === "Converted"
    ? (stops ? "Converted all the same: the files are below, but the program stops there when it runs;" : "Converted;")
    : "Checked;";
  setSummary(stops ? "stops" : "ok", `${stops ? stops + " " : ""}${made} ${found}.`);
}

function plural(n, one) {
  return `${n.toLocaleString("en")} ${one}${n === 1 ? "" : "s"}`;
}

async function check() {
  const started = version;
  const current = beginResults();
  setSummary("", "");
  const { result, own } = await findFindings();
  if (!current()) return result;
  $("messages").classList.toggle("failed", result.status === 2);
  showNotes($("messages"), checkNotes(result));
  if (result.status === 2) setSummary("failed", "Not checked to the end: the message below says why.");
  else summarize(own, "Checked");
  // A Check's findings belong to the text; the files and listing of an earlier Convert stay theirs.
  if (shown === null || shown.file !== undefined || shown.version !== started) {
    clearTapes();
    clearListing();
  }
  belongTo({ version: started });
  return result;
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

// Numbers the lines anew as lintora-renumber does, from First line by Step
// (10 and 10 unless labels mode's fields say), in one change Ctrl+Z undoes.
async function renumber() {
  const text = editorText();
  const labels = $("labels").checked;
  const words = ["-t", machine(), "-s", labels ? $("start").value : "10", "-i", labels ? $("step").value : "10"];
  const result = await run(TOOL.renumber, words, bytesOf(text), sourceName || "program.bas");
  if (result.status !== 0) {
    setSummary("failed", "Not renumbered: the text is as it was. The message below says why.");
    $("messages").classList.add("failed");
    showNotes($("messages"), [result.data.problem ? problemNote(result.data.problem) : { text: result.messages.trim() }]);
    return;
  }
  if (editorText() !== text) return;  // typed in meanwhile: the typing stands
  const renumbered = textOf(result.file);
  if (renumbered !== text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: renumbered }, annotations: isolateHistory.of("full") });
  }
  setSummary("ok", "Renumbered: every line and every line number its statements name. Ctrl+Z gives the numbers before back.");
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

// What the text is: the file it was opened from (its name, whether its bytes
// are one to a character) and the name typed for its tape. It changes with
// the text, so that Ctrl+Z of an open gives back the text's name too.
const setFile = StateEffect.define();
const kNoFile = { name: null, latin1: false, tape: "" };

// Whether a person's change replaced the whole text: what is left is their
// own text, no longer the opened file's.
function replacesAll(tr) {
  if (tr.startState.doc.length === 0 || !tr.isUserEvent("input") && !tr.isUserEvent("delete")) return false;
  let all = false;
  tr.changes.iterChangedRanges((fromA, toA) => {
    if (fromA === 0 && toA === tr.startState.doc.length) all = true;
  });
  return all;
}

const fileField = StateField.define({
  create: () => kNoFile,
  update(file, tr) {
    for (const e of tr.effects) if (e.is(setFile)) file = e.value;
    if (tr.docChanged && file.name !== null && replacesAll(tr)) return kNoFile;
    return file;
  },
});

// Undoing a change that changed what the text is gives back what it was.
const fileHistory = invertedEffects.of((tr) => {
  const before = tr.startState.field(fileField, false);
  return before !== undefined && before !== tr.state.field(fileField) ? [setFile.of(before)] : [];
});

// Mirrors what the text is into the page's variables and the name field.
function followFile(state) {
  const file = state.field(fileField);
  sourceName = file.name;
  latin1 = file.latin1;
  typedTapeName = file.tape;
  if ($("name").value !== file.tape) $("name").value = file.tape;
  $("name").placeholder = tapeName();
}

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

// What the keyword under the pointer does, in the language server's words:
// the keyword the machine's tokenizer finds there (the one coloured), its
// code and what LIST shows on the machine chosen, a line of what it does, and
// after PEEK( or POKE what stands at the address, where it is known.
const keywordHelp = hoverTooltip((v, pos, side) => {
  if (here === null) return null;
  const line = v.state.doc.lineAt(pos);
  if (line.length === 0 || line.length > 4096 || line.text.startsWith("#")) return null;
  const keywords = runHere(TOOL.help, ["-t", machine(), ...typedOption()], bytesOf(line.text), "").keywords;
  for (const keyword of keywords) {
    const from = line.from + unitsAt(line.text, keyword.at), to = line.from + unitsAt(line.text, keyword.at + keyword.length);
    if (pos < from || pos > to || (pos === from && side < 0) || (pos === to && side > 0)) continue;
    return {
      pos: from, end: to, above: true,
      create() {
        const dom = document.createElement("div");
        dom.className = "keyword-help";
        const head = dom.appendChild(document.createElement("p"));
        head.appendChild(document.createElement("strong")).textContent = keyword.word;
        head.append(`: ${keyword.listed}${keyword.does ? "." : ""}`);
        if (keyword.does) dom.appendChild(document.createElement("p")).textContent = keyword.does;
        if (keyword.address) dom.appendChild(document.createElement("p")).textContent = keyword.address;
        return { dom };
      },
    };
  }
  return null;
}, { hideOnChange: true });

// The editor numbers its lines in labels mode only: a numbered program's
// lines carry their BASIC numbers, and two numbers side by side mislead.
const gutterNumbers = new Compartment();
const numbersFor = () => ($("labels").checked ? lineNumbers() : []);

function extensions(file = kNoFile) {
  return [
    fileField.init(() => file),
    fileHistory,
    gutterNumbers.of(numbersFor()),
    // Only a line feed ends a line, as in the programs: a CR alone is a
    // character of its line, and CR LF a line end with the CR before it.
    EditorState.lineSeparator.of("\n"),
    highlightActiveLineGutter(),
    highlightSpecialChars(),
    history(),
    drawSelection(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    search({ top: true }),
    lintGutter(),
    keywords,
    keywordHelp,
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
      const before = u.startState.field(fileField);
      const file = u.state.field(fileField);
      if (file !== before) followFile(u.state);
      if (!u.docChanged && file.name === before.name && file.latin1 === before.latin1 && file.tape === before.tape) return;
      ++version;
      markFixable();
      markStale();
      keepSoon(u.state.doc.length);
    }),
  ];
}

function setText(text, file = kNoFile) {
  view.setState(EditorState.create({ doc: text, extensions: extensions(file) }));
  followFile(view.state);
  ++version;
  markFixable();
  markStale();
  keep();
}

// Replaces the whole text in one change that Ctrl+Z undoes: an opened file
// never loses the text that was there. `file` is what the new text is.
function replaceText(text, file) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, effects: setFile.of(file),
                  annotations: isolateHistory.of("full") });
}

// ---------------------------------------------------------------- files

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// Clears every result: none belongs to what comes next.
function clearResults() {
  ++results;  // a run still going shows nothing when it ends
  clearTapes();
  clearListing();
  clearFindings();
  $("messages").textContent = "";
  $("messages").classList.remove("failed");
  setSummary("", "");
  shown = null;
  $("results-source").hidden = true;
  $("stale-note").hidden = true;
  document.body.dataset.stale = "no";
  document.body.dataset.source = "none";
}

async function openSource(file) {
  const bytes = await readFile(file);
  // Nothing of the last program stays beside another text.
  clearResults();
  const utf8 = isUtf8(bytes);
  replaceText(utf8 ? decoder.decode(bytes) : textOf(bytes, true), { name: file.name, latin1: !utf8, tape: "" });
  clearFindings();
}

async function openVz(file) {
  const bytes = await readFile(file);
  // Nothing of the text's results, or of the file before, stays beside this file's.
  clearResults();
  const current = beginResults();
  const summary = await list(bytes, file.name);
  if (!current()) return;
  // Its tapes too, for the machine its load address names, and the .vz
  // with the common magic: what an owner makes of a downloaded program first.
  if ($("listing-error").hidden) await offerTapes(bytes, stem(file.name), [], current);
  if (!current()) return;
  // Its listing can become the text to change, as the mode lists it, for its machine, with its tape name.
  listing = { name: stem(file.name) + ".bas", machine: listedMachine, tape: summary ? summary.name : "" };
  $("edit-listing").hidden = $("listing").textContent === "";
  if (!$("listing-error").hidden) setSummary("failed", `${file.name} is not a whole program: see the error under Listing.`);
  $("run-command").textContent = `lintora-run ${/\s/.test(file.name) ? JSON.stringify(file.name) : file.name}`;
  belongTo({ file: file.name });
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

// ---------------------------------------------------------------- examples and links

// The options an example's own command line gives (its first "#   lintora ..." comment).
function exampleOptions(text) {
  const line = /^#\s+(?:[^:\n]*:\s*)?lintora (.*)$/m.exec(text);
  const words = line ? line[1].split(/\s+/) : [];
  const at = words.indexOf("-t");
  return { machine: at >= 0 ? words[at + 1] : "1", labels: words.includes("-l") };
}

function setOptions({ machine: chosen, labels, asTyped }) {
  if (chosen !== undefined && $("machine").value !== chosen) {
    $("machine").value = chosen;
    $("machine").dispatchEvent(new Event("change"));
  }
  if (labels !== undefined && $("labels").checked !== labels) {
    $("labels").checked = labels;
    $("labels").dispatchEvent(new Event("change"));
  }
  if (asTyped !== undefined && $("as-typed").checked !== asTyped) {
    $("as-typed").checked = asTyped;
    $("as-typed").dispatchEvent(new Event("change"));
  }
}

// Opens an example as a file is opened: Ctrl+Z gives the text before back.
function openExample(name) {
  const script = [...document.querySelectorAll("script.example")].find((e) => e.dataset.name === name);
  if (!script) return;
  const text = script.textContent;
  clearResults();
  setOptions(exampleOptions(text));
  replaceText(text, { name, latin1: false, tape: "" });
  focusEditor();
}

// Bytes as base64url, and back.
function toBase64(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 32768) binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 32768));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// A link to the page that holds the program and the options in its fragment,
// which the browser never sends anywhere.
function shareLink() {
  const fields = new URLSearchParams();
  fields.set("t", machine());
  if ($("labels").checked) fields.set("l", `${$("start").value},${$("step").value}`);
  if ($("as-typed").checked) fields.set("typed", "1");
  if (typedTapeName) fields.set("n", typedTapeName);
  if (sourceName) fields.set("f", sourceName);
  if (latin1) fields.set("bytes", "1");
  fields.set("p", toBase64(bytesOf(editorText())));
  return location.href.replace(/#.*$/, "") + "#" + fields.toString();
}

// Opens the program a link holds, as a file is opened (Ctrl+Z gives back the
// text that was there), and takes the fragment off, so that a reload shows
// the text as it is kept, edits included.
function openShared() {
  if (!location.hash.includes("p=")) return false;
  const fields = new URLSearchParams(location.hash.slice(1));
  let bytes;
  try {
    bytes = fromBase64(fields.get("p") || "");
  } catch {
    return false;
  }
  const asBytes = fields.get("bytes") === "1" || !isUtf8(bytes);
  const labels = fields.get("l");
  if (labels) [$("start").value, $("step").value] = labels.split(",");
  setOptions({ machine: fields.get("t") === "2" ? "2" : "1", labels: labels !== null, asTyped: fields.get("typed") === "1" });
  replaceText(asBytes ? textOf(bytes, true) : decoder.decode(bytes),
              { name: fields.get("f") || null, latin1: asBytes, tape: (fields.get("n") || "").slice(0, 16) });
  window.history.replaceState(null, "", location.href.replace(/#.*$/, ""));
  return true;
}

async function share() {
  const link = shareLink();
  $("share").dataset.link = link;
  try {
    await navigator.clipboard.writeText(link);
    $("share-note").textContent = "The link is copied: it holds the whole program, and opens it in this page.";
  } catch {
    $("share-note").textContent = "Copy this link: ";
    const a = document.createElement("a");
    a.href = link;
    a.textContent = "the program's link";
    $("share-note").append(a);
  }
}

// ---------------------------------------------------------------- what the browser keeps

// The text, what it is (its file's name, whether its bytes are one to a
// character, its tape name) and the options are kept in the browser at once
// on every change and as the page goes, so that a reload or a closed tab
// loses nothing. localStorage, which is written before the change returns,
// holds the options and the text while it is small; IndexedDB holds the text
// of any size. Each record has a serial: the newest one kept is the page's.
const kStored = "lintora.page";
const kOptionIds = ["machine", "labels", "as-typed", "start", "step"];
const kLocalText = 1 << 19;   // characters of text kept in localStorage too
const kDatabase = "lintora-page";
let database = null;          // IndexedDB, once open; null where the browser refuses it
let serial = 0;               // of the last record kept
let writing = false;          // a write to IndexedDB is under way
let waiting = null;           // the newest record, to write once it is done
let keepFailed = false;       // the text could not be kept: the page says so

function record() {
  const options = {};
  for (const id of kOptionIds) options[id] = $(id).type === "checkbox" ? $(id).checked : $(id).value;
  return { serial: ++serial, options, file: { name: sourceName, latin1, tape: typedTapeName }, text: editorText() };
}

// Tells, under the editor, that the text is not kept, with the file to save; and that it is again.
function keptOrNot(ok, why = "") {
  if (ok === !keepFailed) return;
  keepFailed = !ok;
  $("keep-note").hidden = ok;
  if (!ok) $("keep-why").textContent = why;
}

// Keeps the text: a small one before the change returns; a big one (whose
// copy takes longer than a keystroke may) in a task of its own right after,
// and in any case as the page goes.
let keepTask = null;
function keepSoon(length) {
  if (length <= kLocalText) return keep();
  if (keepTask === null) keepTask = setTimeout(keep, 0);
}

function keep() {
  clearTimeout(keepTask);
  keepTask = null;
  if (view === null) return;
  const kept = record();
  let local = false;
  const { text, ...meta } = kept;
  if (text.length <= kLocalText) {
    try {
      localStorage.setItem(kStored, JSON.stringify(kept));
      local = true;
    } catch {
      // full or refused: IndexedDB keeps it
    }
  }
  if (!local) {
    try {
      localStorage.setItem(kStored, JSON.stringify(meta));
    } catch {
      // the record in IndexedDB is the newest anyway
    }
  }
  if (database === null) {
    keptOrNot(local, "this browser keeps no storage for the page");
    return;
  }
  if (local) keptOrNot(true);
  waiting = kept;
  if (!writing) writeWaiting();
}

// Writes the newest record to IndexedDB, one write at a time, the newest last.
function writeWaiting(now = false) {
  if (waiting === null || database === null) return;
  const kept = waiting;
  waiting = null;
  writing = true;
  let transaction;
  try {
    transaction = database.transaction("kept", "readwrite", { durability: "strict" });
    transaction.objectStore("kept").put(kept, "page");
    transaction.commit?.();
  } catch (error) {
    writing = false;
    keptOrNot(kept.text.length <= kLocalText && localHolds(kept.serial), String(error.message || error));
    return;
  }
  transaction.oncomplete = () => {
    writing = false;
    keptOrNot(true);
    writeWaiting();
  };
  transaction.onabort = transaction.onerror = () => {
    writing = false;
    const error = transaction.error;
    keptOrNot(localHolds(kept.serial), error ? `${error.name}: ${error.message}` : "the browser refused it");
    writeWaiting();
  };
  if (now) writing = false;  // as the page goes: the newest is written whatever is under way
}

function localHolds(at) {
  try {
    const local = JSON.parse(localStorage.getItem(kStored) || "null");
    return local !== null && local.serial === at && typeof local.text === "string";
  } catch {
    return false;
  }
}

function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open(kDatabase, 1);
    } catch {
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore("kept");
    request.onsuccess = () => resolve(request.result);
    request.onerror = request.onblocked = () => resolve(null);
  });
}

function readDatabase(db) {
  return new Promise((resolve) => {
    if (db === null) return resolve(null);
    try {
      const request = db.transaction("kept").objectStore("kept").get("page");
      request.onsuccess = () => resolve(request.result || null);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

// What was kept, the newest of the two stores, with whether its text is the
// newest there was; null the first time.
async function kept() {
  let local = null;
  try {
    local = JSON.parse(localStorage.getItem(kStored) || "null");
  } catch {
    local = null;
  }
  database = await openDatabase();
  const stored = await readDatabase(database);
  if (local === null && stored === null) return null;
  const newest = [local, stored].filter((r) => r !== null && typeof r.serial === "number")
    .sort((a, b) => b.serial - a.serial);
  // An older store's record (of before serials) stands for itself.
  if (newest.length === 0) return { ...local, whole: true };
  const withText = newest.find((r) => typeof r.text === "string");
  return { ...newest[0], text: withText?.text, file: withText?.file ?? newest[0].file,
           whole: withText !== undefined && withText.serial === newest[0].serial, serial: newest[0].serial };
}

// ---------------------------------------------------------------- start

async function start() {
  const moduleSource = $("lintora-module").textContent;
  const createLintora = new Function(moduleSource + "\nreturn createLintora;")();
  const workerUrl = URL.createObjectURL(new Blob([workerSource(moduleSource)], { type: "text/javascript" }));
  runner = new ProgramRunner(new Worker(workerUrl));

  // The page opens as it was left; the first time with the example, and as
  // typed on the machine, which stores what typing the text in stores.
  const previous = await kept();
  let initialFile = kNoFile;
  if (previous === null) {
    $("as-typed").checked = true;
  } else {
    serial = previous.serial || 0;
    for (const id of kOptionIds) {
      const value = previous.options?.[id];
      if (value === undefined) continue;
      if ($(id).type === "checkbox") $(id).checked = value === true;
      else $(id).value = value;
    }
    const file = previous.file || { name: previous.sourceName ?? null, latin1: false, tape: "" };
    initialFile = { name: typeof file.name === "string" ? file.name : null, latin1: file.latin1 === true,
                    tape: typeof file.tape === "string" ? file.tape : "" };
    if (!previous.whole) {
      $("keep-note").hidden = false;
      $("keep-why").textContent = "the browser had not kept your last change when the page went: this is the text " +
        "as it was kept before it";
    }
  }
  const initialText = typeof previous?.text === "string" ? previous.text : $("initial-source").textContent;
  view = new EditorView({
    state: EditorState.create({ doc: initialText, extensions: extensions(initialFile) }),
    parent: $("editor"),
  });
  followFile(view.state);
  // As the page goes, the newest text is written whatever is under way.
  const keepNow = () => {
    keep();
    writeWaiting(true);
  };
  window.addEventListener("pagehide", keepNow);
  window.addEventListener("beforeunload", keepNow);
  document.addEventListener("visibilitychange", () => document.visibilityState === "hidden" && keepNow());
  $("keep-save").addEventListener("click", saveSource);
  for (const script of document.querySelectorAll("script.example")) {
    const option = document.createElement("option");
    option.value = option.textContent = script.dataset.name;
    $("example").append(option);
  }
  $("example").addEventListener("change", () => {
    openExample($("example").value);
    $("example").value = "";
  });
  $("share").addEventListener("click", share);
  window.addEventListener("hashchange", openShared);
  $("convert").addEventListener("click", task(async () => { await convert(); showResults(); }));
  $("check").addEventListener("click", task(async () => { await check(); showResults(); }));
  $("fix").addEventListener("click", task(fix));
  $("renumber").addEventListener("click", task(renumber));
  $("get-source").addEventListener("click", saveSource);
  $("edit-listing").addEventListener("click", () => {
    // The listing is the text of its program: for its machine, with its name on the tape.
    if ($("machine").value !== listing.machine) {
      $("machine").value = listing.machine;
      $("machine").dispatchEvent(new Event("change"));
    }
    replaceText(listingText, { name: listing.name, latin1: listingLatin1, tape: listing.tape });
    view.focus();
  });
  // First line and Step only in labels mode, whose options they are.
  const labelOptions = () => {
    $("labels").closest("fieldset").classList.toggle("labels-on", $("labels").checked);
    view.dispatch({ effects: gutterNumbers.reconfigure(numbersFor()) });
  };
  $("labels").addEventListener("change", labelOptions);
  labelOptions();
  for (const id of kOptionIds) {
    $(id).addEventListener("change", () => {
      ++version;
      markFixable();
      markStale();
      view.dispatch({ effects: refreshKeywords.of(null) });
      keep();
    });
  }
  // The name on the tape is the text's, as it is typed: the results of another name are stale at once.
  $("name").addEventListener("input", () => {
    view.dispatch({ effects: setFile.of({ ...view.state.field(fileField), tape: $("name").value }),
                    annotations: Transaction.addToHistory.of(false) });
  });
  const opensSource = task(openSource), opensVz = task(openVz);
  $("open-source").addEventListener("change", (e) => e.target.files[0] && opensSource(e.target.files[0]));
  $("open-vz").addEventListener("change", (e) => e.target.files[0] && opensVz(e.target.files[0]));
  dropsFile = task(openDropped);
  dropTarget($("editor"), dropsFile);
  dropTarget($("listing-drop"), opensVz);
  clearListing();
  // A link's program, if the page was opened by one; a link that is no program leaves the page as it was.
  try {
    openShared();
  } catch {
    $("share-note").textContent = "The link holds no program this page can open.";
  }
  // For the tests and the benchmark.
  window.lintora = {
    run, TOOL, text: editorText, view: () => view,
    setText: (text) => setText(text),  // a new text, as typed in
    selection: () => view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to),
    shareLink,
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
