// The page's worker: every request gets an answer, a program that stops with
// a trap (memory or stack run out) included, and the next one a new module.
import { test } from "node:test";
import assert from "node:assert/strict";
import { workerMain } from "../../web/worker.js";

test("a trap reaches the page as a message, and the next request runs on a new module", async () => {
  const posted = [];
  let modules = 0;
  globalThis.createLintora = async () => ({ module: ++modules });
  globalThis.self = { postMessage: (message) => posted.push(message) };
  const calls = [];
  workerMain((lib, tool, words, input, name) => {
    calls.push(lib.module);
    if (name === "trap") throw new WebAssembly.RuntimeError("unreachable");
    return { status: 0, file: new Uint8Array([1]), out: "out", outBytes: new Uint8Array([1]), messages: "", data: {} };
  });
  await self.onmessage({ data: { id: 1, tool: 0, words: [], input: new Uint8Array(0), name: "trap" } });
  await self.onmessage({ data: { id: 2, tool: 0, words: [], input: new Uint8Array(0), name: "p" } });
  assert.deepEqual(posted[0].id, 1);
  assert.equal(posted[0].result.status, 2);
  assert.equal(posted[0].result.messages, "the program stopped: RuntimeError: unreachable\n");
  assert.equal(posted[0].result.file.length, 0);
  assert.equal(posted[0].result.data.problem.id, "stopped", "the page words it from the data, as any failure");
  assert.equal(posted[1].id, 2);
  assert.equal(posted[1].result.status, 0);
  assert.deepEqual(calls, [1, 2], "the module the trap left is not used again");
  delete globalThis.self;
  delete globalThis.createLintora;
});
