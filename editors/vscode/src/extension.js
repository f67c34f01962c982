// Starts lintora-lsp for BASIC files, with the machine and mode from the
// settings, and offers renumbering and a run on the machine (lintora-run, in
// MAME's window) as commands.
const { spawn } = require("child_process");
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function settings() {
  const c = vscode.workspace.getConfiguration("lintora");
  return {
    machine: c.get("machine"),
    labels: c.get("labels"),
    asTyped: c.get("asTyped"),
    inlayHints: c.get("inlayHints"),
    rompath: c.get("rompath"),
    mame: c.get("mame"),
    firstLine: c.get("firstLine"),
    step: c.get("step"),
  };
}

async function activate(context) {
  const command = vscode.workspace.getConfiguration("lintora").get("path") || "lintora-lsp";
  client = new LanguageClient(
    "lintora",
    "lintora",
    { command, args: [] },
    {
      documentSelector: [{ language: "basic" }],
      initializationOptions: { lintora: settings() },
    },
  );
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration("lintora") && client) {
        client.sendNotification("workspace/didChangeConfiguration", { settings: { lintora: settings() } });
      }
    }),
    vscode.commands.registerCommand("lintora.renumberFile", async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor) return;
      const first = Number(await vscode.window.showInputBox({ prompt: "First line", value: "10" }));
      const step = Number(await vscode.window.showInputBox({ prompt: "Step", value: "10" }));
      if (!first || !step) return;
      await client.sendRequest("workspace/executeCommand", {
        command: "lintora.renumber",
        arguments: [editor.document.uri.toString(), first, step],
      });
    }),
    vscode.commands.registerCommand("lintora.runFile", async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.uri.scheme !== "file") return;
      if (editor.document.isDirty && !(await editor.document.save())) return;
      const c = vscode.workspace.getConfiguration("lintora");
      const args = ["-t", String(c.get("machine") || 1)];
      if (c.get("labels")) args.push("-l");
      if (c.get("asTyped")) args.push("--as-typed");
      if (c.get("rompath")) args.push("--rompath", c.get("rompath"));
      if (c.get("mame")) args.push("--mame", c.get("mame"));
      args.push("--", editor.document.uri.fsPath);
      // MAME opens its window; what lintora-run says when it cannot run is shown.
      const run = spawn(c.get("runPath") || "lintora-run", args, { stdio: ["ignore", "ignore", "pipe"] });
      let said = "";
      run.stderr.on("data", (chunk) => { said += chunk; });
      run.on("error", (error) => vscode.window.showErrorMessage(`lintora-run: ${error.message}`));
      run.on("close", (status) => {
        if (status === 2) vscode.window.showErrorMessage(said.trim());
      });
    }),
  );
  await client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
