// Starts lintora-lsp for BASIC files, with the machine and mode from the
// settings, and offers renumbering as a command.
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
  );
  await client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
