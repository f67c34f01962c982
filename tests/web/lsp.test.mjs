// lintora-lsp as WebAssembly under Node.js answers a whole session as the
// native program does, byte for byte.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const page = process.env.LINTORA_PAGE || "build-web/web/index.html";
const wasm = path.join(path.dirname(page), "..", "lintora-lsp.js");
const native = path.join(process.env.LINTORA_BIN || "build", "lintora-lsp");

// A session's messages, framed, in one input.
function session() {
  const text = "10 FORI=1TO3:PRINT I\n20 IF A THEN 10 ELSE 30\n30 GOSUB 20:?\"X\"\n";
  const uri = "file:///p.bas";
  const messages = [
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { capabilities: {} } },
    { jsonrpc: "2.0", method: "textDocument/didOpen", params: { textDocument: { uri, languageId: "basic", version: 1, text } } },
    { jsonrpc: "2.0", id: 2, method: "textDocument/definition", params: { textDocument: { uri }, position: { line: 1, character: 13 } } },
    { jsonrpc: "2.0", id: 3, method: "textDocument/codeAction",
      params: { textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 2, character: 0 } }, context: { diagnostics: [] } } },
    { jsonrpc: "2.0", id: 4, method: "textDocument/semanticTokens/full", params: { textDocument: { uri } } },
    { jsonrpc: "2.0", id: 5, method: "workspace/executeCommand", params: { command: "lintora.renumber", arguments: [uri, 100, 10] } },
    { jsonrpc: "2.0", id: 6, method: "shutdown" },
    { jsonrpc: "2.0", method: "exit" },
  ];
  return messages.map((m) => {
    const body = Buffer.from(JSON.stringify(m));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  }).reduce((a, b) => Buffer.concat([a, b]));
}

test("the WebAssembly language server answers as the native one does", { skip: !fs.existsSync(wasm) || !fs.existsSync(native) }, () => {
  const input = session();
  const fromWasm = spawnSync("node", [wasm], { input, timeout: 60000 });
  const fromNative = spawnSync(native, [], { input, timeout: 60000 });
  assert.equal(fromWasm.status, 0, fromWasm.stderr.toString());
  assert.equal(fromNative.status, 0);
  assert.ok(fromNative.stdout.toString().includes("publishDiagnostics"));
  assert.ok(fromNative.stdout.toString().includes("workspace/applyEdit"));
  assert.deepEqual(fromWasm.stdout, fromNative.stdout);
});
