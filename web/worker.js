// The programs off the page's main thread: a worker made of the WebAssembly
// module's script and this function, which runs the request it is sent and
// posts back what the program gave.

// Runs in the worker, where createLintora is defined: it refers to nothing
// else outside itself.
export function workerMain() {
  const ready = createLintora();  // eslint-disable-line no-undef
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  self.onmessage = async (event) => {
    const lib = await ready;
    const { id, tool, words, input, name } = event.data;
    const wordBytes = encoder.encode(words.map((w) => w + "\0").join(""));
    const nameBytes = encoder.encode(name + "\0");
    const w = lib._malloc(wordBytes.length + 1);
    const i = lib._malloc(input.length + 1);
    const n = lib._malloc(nameBytes.length);
    lib.HEAPU8.set(wordBytes, w);
    lib.HEAPU8.set(input, i);
    lib.HEAPU8.set(nameBytes, n);
    const status = lib._lintora_run(tool, w, wordBytes.length, i, input.length, n);
    lib._free(w);
    lib._free(i);
    lib._free(n);
    const view = (at, size) => lib.HEAPU8.slice(at, at + size);
    const file = view(lib._lintora_file(), lib._lintora_file_size());
    const result = {
      status,
      file,
      out: decoder.decode(view(lib._lintora_out(), lib._lintora_out_size())),
      messages: decoder.decode(view(lib._lintora_messages(), lib._lintora_messages_size())),
    };
    self.postMessage({ id, result }, [file.buffer]);
  };
}
