// The page: the editor, the options and the buttons over the programs'
// WebAssembly (createLintora, from the module inlined before this script).

const TOOL = { convert: 0, list: 1, tape: 2, check: 3 };
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

let lib = null;
let sourceName = "program.bas";
let latin1 = false;         // the opened file is no UTF-8: its bytes are kept one to a character
let lastVz = null;          // the .vz bytes of the last conversion
const urls = [];

// Runs a program on bytes; gives its status, file, standard output and messages.
function run(tool, words, input, name) {
  const wordBytes = encoder.encode(words.map((w) => w + "\0").join(""));
  const nameBytes = encoder.encode(name + "\0");
  const w = lib._malloc(wordBytes.length + 1);
  const i = lib._malloc(input.length + 1);
  const n = lib._malloc(nameBytes.length);
  lib.HEAPU8.set(wordBytes, w);
  lib.HEAPU8.set(input, i);
  lib.HEAPU8.set(nameBytes, n);
  const started = performance.now();
  const status = lib._lintora_run(tool, w, wordBytes.length, i, input.length, n);
  const ms = performance.now() - started;
  lib._free(w);
  lib._free(i);
  lib._free(n);
  const view = (at, size) => lib.HEAPU8.slice(at, at + size);
  const result = {
    status,
    ms,
    file: view(lib._lintora_file(), lib._lintora_file_size()),
    out: decoder.decode(view(lib._lintora_out(), lib._lintora_out_size())),
    messages: decoder.decode(view(lib._lintora_messages(), lib._lintora_messages_size())),
  };
  window.lintoraLast = result;  // for the tests
  return result;
}

function sourceBytes() {
  const text = $("editor").value;
  if (!latin1) return encoder.encode(text);
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
}

function textOf(bytes) {
  if (!latin1) return decoder.decode(bytes);
  return Array.from(bytes, (b) => String.fromCharCode(b)).join("");
}

function typedOption() {
  return $("as-typed").checked ? ["--as-typed"] : [];
}

function options() {
  const words = ["-t", $("machine").value, "-n", $("name").value, ...typedOption()];
  if ($("labels").checked) words.push("-l", "-s", $("start").value, "-i", $("step").value);
  return words;
}

function checkOptions() {
  const words = ["-t", $("machine").value, ...typedOption()];
  if ($("labels").checked) words.push("-l", "-s", $("start").value, "-i", $("step").value);
  return words;
}

function stem(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function blobUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  urls.push(url);
  return url;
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

function goToLine(line, column) {
  const editor = $("editor");
  const lines = editor.value.split("\n");
  let at = 0;
  for (let k = 0; k < line - 1 && k < lines.length; ++k) at += lines[k].length + 1;
  const end = at + (lines[line - 1] || "").length;
  editor.focus();
  editor.setSelectionRange(Math.min(at + column - 1, end), end);
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight) || 16;
  editor.scrollTop = Math.max(0, (line - 3) * lineHeight);
}

function updateGutter() {
  const count = $("editor").value.split("\n").length;
  let numbers = "";
  for (let k = 1; k <= count; ++k) numbers += k + "\n";
  $("gutter").textContent = numbers;
  $("gutter").scrollTop = $("editor").scrollTop;
}

function convert() {
  const name = stem(sourceName);
  const result = run(TOOL.convert, options(), sourceBytes(), name);
  showMessages($("messages"), result.messages);
  $("downloads").hidden = result.status !== 0;
  if (result.status !== 0) return;
  lastVz = result.file;
  offerTapes(result.file, name);
  list(result.file, name + ".vz");
}

function offerTapes(vz, name) {
  const vzName = name + ".vz";
  $("get-vz").href = blobUrl(vz, "application/octet-stream");
  $("get-vz").download = vzName;
  const tapeWords = ["-t", $("machine").value];
  const cas = run(TOOL.tape, [...tapeWords, "-f", "cas"], vz, vzName);
  const wav = run(TOOL.tape, [...tapeWords, "-f", "wav"], vz, vzName);
  const vzf0 = run(TOOL.tape, ["-f", "vz"], vz, vzName);
  $("tape-messages").textContent = cas.messages;
  $("get-cas").hidden = cas.status !== 0;
  $("get-wav").hidden = wav.status !== 0;
  if (cas.status === 0) {
    $("get-cas").href = blobUrl(cas.file, "application/octet-stream");
    $("get-cas").download = name + ".cas";
    const command = cas.messages.match(/load it with (.*)$/m);
    $("cload").textContent = command ? command[1] : "CLOAD";
  }
  if (wav.status === 0) {
    $("get-wav").href = blobUrl(wav.file, "audio/wav");
    $("get-wav").download = name + ".wav";
    $("player").src = $("get-wav").href;
  }
  $("get-vzf0").href = blobUrl(vzf0.file, "application/octet-stream");
  $("get-vzf0").download = name + "-vzf0.vz";
}

function list(vz, name) {
  const machine = run(TOOL.list, ["-u"], vz, name);
  const plain = run(TOOL.list, typedOption(), vz, name);
  const summary = run(TOOL.list, ["-v"], vz, name);
  showMachineView($("machine-view"), machine.out);
  $("listing").textContent = plain.out;
  const cut = summary.out.indexOf("\n\n");
  $("summary").textContent = cut >= 0 ? summary.out.slice(0, cut + 1) : summary.out;
  $("listing-messages").textContent = plain.messages + (machine.messages !== plain.messages ? machine.messages : "");
}

// The machine's LIST: an inverse character, shown {A} in the text, is drawn
// in reverse video as on the screen.
function showMachineView(element, text) {
  element.textContent = "";
  for (const part of text.split(/(\{[^{}]\})/)) {
    if (/^\{[^{}]\}$/.test(part)) {
      const inverse = document.createElement("span");
      inverse.className = "inverse";
      inverse.textContent = part[1];
      element.append(inverse);
    } else {
      element.append(part);
    }
  }
}

function check() {
  const result = run(TOOL.check, checkOptions(), sourceBytes(), sourceName);
  showMessages($("messages"), result.messages);
  return result;
}

function fix() {
  const result = run(TOOL.check, [...checkOptions(), "--fix"], sourceBytes(), sourceName);
  if (result.status !== 2) {
    $("editor").value = textOf(result.file);
    updateGutter();
  }
  showMessages($("messages"), result.messages);
}

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

async function openSource(file) {
  const bytes = await readFile(file);
  sourceName = file.name;
  try {
    $("editor").value = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    latin1 = false;
  } catch {
    latin1 = true;
    $("editor").value = textOf(bytes);
  }
  updateGutter();
}

async function openVz(file) {
  list(await readFile(file), file.name);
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

async function start() {
  lib = await createLintora();
  $("convert").addEventListener("click", convert);
  $("check").addEventListener("click", check);
  $("fix").addEventListener("click", fix);
  $("editor").addEventListener("input", updateGutter);
  $("editor").addEventListener("scroll", () => ($("gutter").scrollTop = $("editor").scrollTop));
  $("open-source").addEventListener("change", (e) => e.target.files[0] && openSource(e.target.files[0]));
  $("open-vz").addEventListener("change", (e) => e.target.files[0] && openVz(e.target.files[0]));
  dropTarget($("editor"), openSource);
  dropTarget($("listing-drop"), openVz);
  updateGutter();
  window.lintora = { run, TOOL };  // for the tests
  window.lintoraReady = true;
  document.body.dataset.ready = "yes";
}

start();
