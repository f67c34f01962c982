// The page's times, for bench/run.py: how long the page takes to get ready
// from the disk, the median time of converting one input in it, how long a
// big .bas file takes to open, the median time the editor takes for a
// keystroke in it, and the median time of checking the input.
//   node bench/page.mjs PAGE INPUT REPS BIG   prints: ready_ms convert_ms open_ms key_ms check_ms
//   program_key_ms reload_ms (a keystroke in a 3,000-line program; a reload with a 3 MB text kept)
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [pagePath, inputPath, reps, bigPath] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, "../tests/web/package.json"));
const puppeteer = require("puppeteer-core");

const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true, args: ["--no-sandbox"] });
try {
  const page = await browser.newPage();
  const started = performance.now();
  await page.goto("file://" + path.resolve(pagePath));
  await page.waitForFunction(() => window.lintoraReady === true);
  const ready = performance.now() - started;
  const text = fs.readFileSync(inputPath, "latin1");
  // The median time of one program on the input, as the page runs it.
  const median = (tool) => page.evaluate(async (text, reps, tool) => {
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const times = [];
    for (let i = 0; i < reps; ++i) {
      const started = performance.now();
      await window.lintora.run(window.lintora.TOOL[tool], ["-t", "1"], bytes, "big");
      times.push(performance.now() - started);
    }
    return times.sort((a, b) => a - b)[Math.floor(reps / 2)];
  }, text, Number(reps), tool);
  const convert = await median("convert");
  const check = await median("check");
  // Opening the big file: from choosing it to the editor showing it.
  const opening = performance.now();
  await (await page.$("#open-source")).uploadFile(path.resolve(bigPath));
  const size = fs.statSync(bigPath).size;
  await page.waitForFunction((size) => window.lintora.text().length >= size, { polling: 5 }, size);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const open = performance.now() - opening;
  // A keystroke in it: the change and the layout it needs, as the editor makes them.
  const key = await page.evaluate((reps) => {
    const view = window.lintora.view();
    const times = [];
    for (let i = 0; i < reps; ++i) {
      const started = performance.now();
      const at = view.state.selection.main.head;
      view.dispatch({ changes: { from: at, insert: "Y" }, selection: { anchor: at + 1 }, userEvent: "input.type" });
      view.coordsAtPos(at + 1);  // the layout of the line typed in
      times.push(performance.now() - started);
    }
    return times.sort((a, b) => a - b)[Math.floor(reps / 2)];
  }, Number(reps));
  // A keystroke in a 3,000-line program, as above.
  const program = Array.from({ length: 3000 }, (_, i) => `${10 + i} PRINT "LINE ${i}":A=A+${i}:GOTO 10\n`).join("");
  await page.evaluate((t) => window.lintora.setText(t), program);
  const programKey = await page.evaluate((reps) => {
    const view = window.lintora.view();
    const times = [];
    for (let i = 0; i < reps; ++i) {
      const started = performance.now();
      view.dispatch({ changes: { from: 5, insert: "Y" }, selection: { anchor: 6 }, userEvent: "input.type" });
      view.coordsAtPos(6);
      times.push(performance.now() - started);
    }
    return times.sort((a, b) => a - b)[Math.floor(reps / 2)];
  }, Number(reps));
  // A reload with a 3 MB text kept: from the reload until the page is ready with the text.
  const line = "10 REM " + "X".repeat(60) + "\n";
  const kept = line.repeat(Math.ceil(3e6 / line.length));
  await page.evaluate((t) => window.lintora.setText(t), kept);
  const reloading = performance.now();
  await page.reload();
  await page.waitForFunction((size) => window.lintoraReady === true && window.lintora.text().length === size, {},
                             kept.length);
  const reload = performance.now() - reloading;
  console.log(`${ready.toFixed(3)} ${convert.toFixed(3)} ${open.toFixed(3)} ${key.toFixed(3)} ${check.toFixed(3)} ` +
              `${programKey.toFixed(3)} ${reload.toFixed(3)}`);
} finally {
  await browser.close();
}
