// The programs off the page's main thread: a worker made of the WebAssembly
// module's script and the functions below, which runs each request it is
// sent and posts back what the program gave.

// Runs program `tool` of the module `lib` on the bytes `input` with the
// option words `words`, naming the input `name`: its status, the file it
// wrote, its output and its messages. Refers to nothing outside itself, so
// that the worker can be made of its text.
export function callProgram(lib, tool, words, input, name) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const wordBytes = encoder.encode(words.map((w) => w + "\0").join(""));
  const nameBytes = encoder.encode(name + "\0");
  const w = lib._malloc(wordBytes.length + 1);
  const i = lib._malloc(input.length + 1);
  const n = lib._malloc(nameBytes.length);
  if (w === 0 || i === 0 || n === 0) {
    // No room for the input in the module's memory: the program is not run,
    // and the module, which is whole, is kept.
    for (const at of [w, i, n]) if (at !== 0) lib._free(at);
    const message = "out of memory\n";
    return { status: 2, file: new Uint8Array(0), out: "", outBytes: new Uint8Array(0), messages: message,
             data: { problem: { id: "out-of-memory", line: 0, name: "", size: 0, limit: 0, message } } };
  }
  lib.HEAPU8.set(wordBytes, w);
  lib.HEAPU8.set(input, i);
  lib.HEAPU8.set(nameBytes, n);
  lib.HEAPU8[i + input.length] = 0;
  const status = lib._lintora_run(tool, w, wordBytes.length, i, input.length, n);
  lib._free(w);
  lib._free(i);
  lib._free(n);
  const view = (at, size) => lib.HEAPU8.slice(at, at + size);
  const outBytes = view(lib._lintora_out(), lib._lintora_out_size());
  return {
    status,
    file: view(lib._lintora_file(), lib._lintora_file_size()),
    out: decoder.decode(outBytes),
    outBytes,
    messages: decoder.decode(view(lib._lintora_messages(), lib._lintora_messages_size())),
    data: JSON.parse(decoder.decode(view(lib._lintora_data(), lib._lintora_data_size())) || "{}"),
  };
}

// Runs in the worker, where createLintora is defined, with `call` the
// function above.
export function workerMain(call) {
  let ready = createLintora();  // eslint-disable-line no-undef
  self.onmessage = async (event) => {
    const { id, tool, words, input, name } = event.data;
    let result;
    try {
      result = call(await ready, tool, words, input, name);
    } catch (error) {
      // A trap (memory or stack run out) leaves the module unusable: the
      // page hears of it as of any failure, and the next request gets a new one.
      const message = `the program stopped: ${error}\n`;
      result = { status: 2, file: new Uint8Array(0), out: "", outBytes: new Uint8Array(0), messages: message,
                 data: { problem: { id: "stopped", line: 0, name: "", size: 0, limit: 0, message } } };
      ready = createLintora();  // eslint-disable-line no-undef
    }
    self.postMessage({ id, result }, [result.file.buffer, result.outBytes.buffer]);
  };
}

// The worker's script: the module's, then these functions.
export function workerSource(moduleSource) {
  return `${moduleSource}\n${callProgram.toString()}\n(${workerMain.toString()})(${callProgram.name});\n`;
}

// What the page gets for a request the worker cannot answer: a failure,
// worded from its data as any other.
export function stoppedResult(why) {
  const message = `the program stopped: ${why}\n`;
  return { status: 2, file: new Uint8Array(0), out: "", outBytes: new Uint8Array(0), messages: message,
           data: { problem: { id: "stopped", line: 0, name: "", size: 0, limit: 0, message } } };
}

// The page's side of the worker: each request a promise of its result. A
// worker that fails (its script does not start, or an error escapes it)
// answers every request waiting with a failure, and every later one at once.
export class ProgramRunner {
  constructor(worker) {
    this.worker = worker;
    this.pending = new Map();
    this.next = 0;
    this.failed = null;
    worker.onmessage = (event) => {
      const { id, result } = event.data;
      const resolve = this.pending.get(id);
      this.pending.delete(id);
      if (resolve) resolve(result);
    };
    const fail = (why) => (event) => {
      event?.preventDefault?.();
      this.failed = stoppedResult(why(event));
      for (const resolve of this.pending.values()) resolve(this.failed);
      this.pending.clear();
    };
    worker.onerror = fail((event) => `the page's worker failed${event?.message ? `: ${event.message}` : ""}`);
    worker.onmessageerror = fail(() => "a result could not be read");
  }

  // Runs program `tool` on bytes `input` (the page keeps its own copy).
  run(tool, words, input, name) {
    if (this.failed) return Promise.resolve(this.failed);
    const id = this.next++;
    const copy = input.slice();
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.worker.postMessage({ id, tool, words, input: copy, name }, [copy.buffer]);
    });
  }
}
