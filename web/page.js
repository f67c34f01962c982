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
import { callProgram, workerSource } from "./worker.js";

const TOOL = { convert: 0, list: 1, tape: 2, check: 3, tokens: 4 };
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

let here = null;              // the module beside the page, for the tokenizer
let worker = null;
let sourceName = null;        // the opened .bas file's name, if one was opened
let latin1 = false;           // the opened file is no UTF-8: its bytes are kept one to a character
let view = null;
let version = 0;              // of the text: one more at each change
let shown = null;             // what the results belong to: { version } of the text, or { file: true }
let fixedText = null;         // the last --fix text, for the version of the text it was made of
let fixedVersion = -1;
const urls = new Map();       // link id -> object URL it holds
const pending = new Map();
let nextRequest = 0;
let listingName = null;       // the name an opened .vz's listing takes as the text
let dropsFile = () => {};      // opens a file dropped on the editor, once the page has started

// ---------------------------------------------------------------- running

// Runs a program in the worker on bytes: its status, file, output and messages.
function run(tool, words, input, name) {
  const id = nextRequest++;
  const copy = input.slice();
  return new Promise((resolve) => {
    pending.set(id, resolve);
    worker.postMessage({ id, tool, words, input: copy, name }, [copy.buffer]);
  });
}

function received(event) {
  const { id, result } = event.data;
  const resolve = pending.get(id);
  pending.delete(id);
  resolve(result);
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
  return callProgram(here, tool, words, input, name).out;
}

// ---------------------------------------------------------------- text and bytes

function editorText() {
  return view.state.doc.toString();
}

function bytesOf(text) {
  if (!latin1) return encoder.encode(text);
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
}

function textOf(bytes) {
  if (!latin1) return decoder.decode(bytes);
  let text = "";
  for (let at = 0; at < bytes.length; at += 65536) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 65536));
  }
  return text;
}

// The position in `text` (UTF-16 units) of the byte at `byteOffset` of its bytes.
function unitsAt(text, byteOffset) {
  if (latin1) return Math.min(byteOffset, text.length);
  let bytes = 0, units = 0;
  for (const ch of text) {
    if (bytes >= byteOffset) break;
    const point = ch.codePointAt(0);
    bytes += point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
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

// Messages, each one naming a line made a link to it in the editor.
function showMessages(element, text) {
  element.textContent = "";
  for (const line of text.split(/(?<=\n)/)) {
    const m = line.match(/^[^:\n]*:(\d+):(\d+): /) || line.match(/^(?:lintora-check: [^:]*: )?line (\d+): /);
    if (m) {
      const link = document.createElement("a");
      link.href = "#editor";
      link.textContent = line;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        goToLine(Number(m[1]), m[2] ? Number(m[2]) : 1);
      });
      element.append(link);
    } else {
      element.append(line);
    }
  }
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
  $("convert-note").hidden = true;
  const result = await run(TOOL.convert, options(), bytesOf(editorText()), name);
  showMessages($("messages"), result.messages);
  clearFindings();
  // A .vz file of a header, the byte before the first line and the end link holds no line.
  const empty = result.status === 0 && result.file.length <= 27;
  if (result.status !== 0 || empty) {
    // Nothing of an earlier program stays: it is not this text's.
    clearTapes();
    clearListing();
    if (empty) $("messages").textContent = "No program lines: the text holds no line to convert, so there is no file or tape to make.";
    $("listing-error").textContent = empty ? "No listing: no program lines." : "No listing: the conversion failed (see the messages).";
    $("listing-error").hidden = false;
    belongToText();
    return;
  }
  await offerTapes(result.file, name);
  await list(result.file, name + ".vz");
  await noteFindings();
  shown = { version: started };
  document.body.dataset.stale = "no";
  $("stale-note").hidden = true;
  markStale();
}

// The downloads of a .vz file: itself, its tapes (`tapeWords` choose the
// machine, none for the file's own) and its VZF0 copy.
async function offerTapes(vz, name, tapeWords = ["-t", machine()]) {
  const vzName = name + ".vz";
  offer("get-vz", vz, "application/octet-stream", vzName);
  const [cas, wav, vzf0] = await Promise.all([
    run(TOOL.tape, [...tapeWords, "-f", "cas"], vz, vzName),
    run(TOOL.tape, [...tapeWords, "-f", "wav"], vz, vzName),
    run(TOOL.tape, ["-f", "vz"], vz, vzName),
  ]);
  $("tape-messages").textContent = cas.messages;
  if (cas.status === 0) {
    offer("get-cas", cas.file, "application/octet-stream", name + ".cas");
    const command = cas.messages.match(/load it with (.*)$/m);
    $("cload").textContent = command ? command[1] : "CLOAD";
    const forMachine = cas.messages.match(/tape for the (.*) written/);
    $("tape-machine").textContent = forMachine ? forMachine[1] : "";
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
}

// Lists a .vz file: the machine's screen, the text that converts back, the summary.
async function list(vz, name) {
  const listed = vz[21] === 0xf0 && vz.length >= 24 && vz[22] === 0x01 && vz[23] === 0x58 ? "2" : "1";
  const [screen, plain, summary] = await Promise.all([
    run(TOOL.list, ["-u", "--codes"], vz, name),
    run(TOOL.list, typedOption(), vz, name),
    run(TOOL.list, ["-v"], vz, name),
  ]);
  drawScreen($("machine-view"), screen.out, listed);
  $("listing").textContent = plain.out;
  const cut = summary.out.indexOf("\n\n");
  $("summary").textContent = cut >= 0 ? summary.out.slice(0, cut + 1) : summary.out;
  const failed = plain.status !== 0;
  // A file that ends early: the error first, and the listing marked as a part.
  $("listing-error").textContent = failed ? plain.messages : "";
  $("listing-error").hidden = !failed;
  $("listing-drop").classList.toggle("partial", failed);
  $("listing-messages").textContent = failed ? "" : plain.messages + (screen.messages !== plain.messages ? screen.messages : "");
}

// ---------------------------------------------------------------- findings

let findings = [];  // of the last check: { line, column, message, kind, fixable, from, to }

function parseFindings(messages, leftAfterFix) {
  const left = new Set();
  for (const line of leftAfterFix.split("\n")) {
    const m = line.match(/^.*?:(\d+):(\d+): warning: .* \[([a-z-]+)\]$/);
    if (m) left.add(`${m[1]}:${m[2]}:${m[3]}`);
  }
  const found = [];
  for (const line of messages.split("\n")) {
    const m = line.match(/^.*?:(\d+):(\d+): (warning|error): (.*?)(?: \[([a-z-]+)\])?$/);
    if (!m) continue;
    const [, l, c, severity, message, kind = "error"] = m;
    found.push({ line: Number(l), column: Number(c), severity, message, kind,
                 fixable: severity === "warning" && !left.has(`${l}:${c}:${kind}`) });
  }
  return found;
}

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

// The findings marked in the editor, and listed by kind with their counts.
function showFindings() {
  const diagnostics = findings.map((f) => {
    const { from, to } = positionOf(f);
    const diagnostic = { from, to, severity: f.severity === "error" ? "error" : "warning",
                         message: `${f.message} [${f.kind}]` };
    if (f.fixable) diagnostic.actions = [{ name: "Fix", apply: () => fixOne(f.line) }];
    return diagnostic;
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));
  const list = $("findings");
  list.textContent = "";
  const byKind = new Map();
  for (const f of findings) {
    if (!byKind.has(f.kind)) byKind.set(f.kind, []);
    byKind.get(f.kind).push(f);
  }
  for (const [kind, group] of [...byKind].sort((a, b) => (a[0] < b[0] ? -1 : 1))) {
    const details = document.createElement("details");
    details.open = true;
    details.dataset.kind = kind;
    const summary = document.createElement("summary");
    summary.textContent = `${kind} (${group.length})`;
    details.append(summary);
    const items = document.createElement("ul");
    for (const f of group) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = "#editor";
      link.textContent = `${f.line}:${f.column} ${f.message}`;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        const { from } = positionOf(f);
        view.dispatch({ selection: { anchor: from }, scrollIntoView: true });
        view.focus();
      });
      item.append(link);
      if (f.fixable) {
        const button = document.createElement("button");
        button.className = "fix-one";
        button.textContent = "Fix";
        button.title = "Fix this line as --fix does";
        button.addEventListener("click", () => fixOne(f.line));
        item.append(" ", button);
      }
      items.append(item);
    }
    details.append(items);
    list.append(details);
  }
}

// Checks the text as it is, with the options shown: the findings marked in
// the editor and listed; the check's result, or null when the text changed
// meanwhile and the findings are not its own.
async function findFindings() {
  const text = editorText();
  const started = version;
  const bytes = bytesOf(text);
  const [result, fixed] = await Promise.all([
    run(TOOL.check, checkOptions(), bytes, sourceName || "program.bas"),
    run(TOOL.check, [...checkOptions(), "--fix"], bytes, sourceName || "program.bas"),
  ]);
  if (started !== version) return { result, own: false };
  findings = parseFindings(result.messages, fixed.status === 2 ? "" : fixed.messages);
  fixedText = fixed.status === 2 ? null : textOf(fixed.file);
  fixedVersion = version;
  showFindings();
  return { result, own: true };
}

async function check() {
  $("convert-note").hidden = true;
  const { result } = await findFindings();
  showMessages($("messages"), result.messages);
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
  if (result.status !== 2 && editorText() === text) {
    const fixed = textOf(result.file);
    if (fixed !== text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: fixed },
                      annotations: isolateHistory.of("full") });
    }
  }
  showMessages($("messages"), result.messages);
  clearFindings();
  // What the fixes leave stays marked.
  if (result.status !== 2) await findFindings();
}

// Fixes one line as --fix fixes it (a line's fixes go together), then checks again.
async function fixLine(number) {
  // After an edit the fixes are those of another text: checked again first.
  if (fixedVersion !== version) await findFindings();
  if (fixedText === null || fixedVersion !== version) return;
  const fixedLines = fixedText.split("\n");
  const doc = view.state.doc;
  if (fixedLines.length !== doc.lines || number > doc.lines) return;
  const line = doc.line(number);
  if (fixedLines[number - 1] !== line.text) {
    view.dispatch({ changes: { from: line.from, to: line.to, insert: fixedLines[number - 1] },
                    annotations: isolateHistory.of("full") });
  }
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
          for (const token of runHere(TOOL.tokens, ["-t", machine(), ...typedOption()], bytes, "").split("\n")) {
            if (token === "") continue;
            const [at, length] = token.split(" ").map(Number);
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
  clearTapes();
  $("messages").textContent = "";  // a conversion's, which is not this file's
  await list(bytes, file.name);
  // Its tapes too, for the machine its load address names, and the .vz
  // with the common magic: what an owner makes of a downloaded program first.
  if ($("listing-error").hidden) await offerTapes(bytes, stem(file.name), []);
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
  worker = new Worker(workerUrl);
  worker.onmessage = received;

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
    latin1 = false;
    replaceText($("listing").textContent);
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
    run, TOOL, text: editorText, setText: (text) => setText(text), view: () => view,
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
