// The page's worker: every request gets an answer, a program that stops with
// a trap (memory or stack run out) included, and the next one a new module.
import { test } from "node:test";
import assert from "node:assert/strict";
import { callProgram, ProgramRunner, workerMain } from "../../web/worker.js";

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

test("a request with no room in the module's memory is refused, the program not run, nothing left allocated", () => {
  const freed = [];
  let ran = false;
  let calls = 0;
  const lib = {
    HEAPU8: new Uint8Array(64),
    _malloc: () => (++calls === 2 ? 0 : 8 * calls),  // the input's allocation fails
    _free: (at) => freed.push(at),
    _lintora_run: () => { ran = true; return 0; },
  };
  const result = callProgram(lib, 0, ["-t", "1"], new Uint8Array(1 << 20), "p");
  assert.equal(ran, false);
  assert.deepEqual(freed.sort((a, b) => a - b), [8, 24], "the words' and the name's room");
  assert.equal(result.status, 2);
  assert.equal(result.data.problem.id, "out-of-memory", "the page words it as any failure");
  assert.equal(result.file.length, 0);
});

test("the page's runner: each result to its request; a worker that fails answers every request, waiting or later",
  async () => {
    const posted = [];
    const worker = { postMessage: (message) => posted.push(message) };
    const runner = new ProgramRunner(worker);
    const first = runner.run(0, [], new Uint8Array([1, 2]), "a");
    const second = runner.run(1, [], new Uint8Array([3]), "b");
    assert.deepEqual(posted.map((m) => [m.id, m.name]), [[0, "a"], [1, "b"]]);
    worker.onmessage({ data: { id: 1, result: { status: 0 } } });
    assert.equal((await second).status, 0);
    let prevented = false;
    worker.onerror({ message: "Uncaught SyntaxError", preventDefault: () => { prevented = true; } });
    assert.equal(prevented, true);
    const failed = await first;
    assert.equal(failed.status, 2);
    assert.equal(failed.data.problem.id, "stopped");
    assert.equal(failed.messages, "the program stopped: the page's worker failed: Uncaught SyntaxError\n");
    const later = await runner.run(0, [], new Uint8Array(0), "c");
    assert.equal(later.status, 2, "a later request is answered at once");
    assert.equal(posted.length, 2, "and not sent to the worker that failed");
  });
