// The page in a real browser (headless Chromium): every button gives what the
// command-line programs give for the same input, byte for byte.
//   LINTORA_PAGE=build-web/web/index.html LINTORA_BIN=build node --test tests/web/
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { kindWords } from "../../web/words.js";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const pagePath = path.resolve(root, process.env.LINTORA_PAGE || "build-web/web/index.html");
const bin = path.resolve(root, process.env.LINTORA_BIN || "build");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

let browser, page, downloads, downloadEvents;

// No test waits a fixed time: each waits for the state it needs, and only a
// hang reaches this limit.
const kTestLimit = { timeout: 5 * 60 * 1000 };

// What a command-line program shows: its exit status, standard output and error.
function cli(program, args, cwd, input) {
  const r = spawnSync(path.join(bin, program), args, { cwd, input });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

// What lintora-list -v says of a .vz file, as numbers and names.
function listFacts(vz, dir) {
  const said = cli("lintora-list", ["-v", vz], dir).out.toString();
  const field = (name) => said.match(new RegExp(`^${name}: +(.*)$`, "m"))[1];
  const fits = [...field("fits").matchAll(/([^;]+?) \(to (0x[0-9A-F]{4})\): (yes|no)/g)]
    .map(([, model, top, fits]) => ({ model: model.trim(), top, fits: fits === "yes" }));
  return { machine: field("machine"), name: field("name"), load: Number(field("load address")),
           size: Number(field("program size").match(/^\d+/)[0]), end: Number(field("end address")),
           lines: Number(field("lines")), fits };
}

const hex4 = (n) => "0x" + n.toString(16).toUpperCase().padStart(4, "0");
const many = (n, one) => `${n.toLocaleString("en")} ${one}${n === 1 ? "" : "s"}`;

// The page's summary of a .vz file, made of what lintora-list -v says of it.
function summaryOf(f) {
  return `${f.machine} program "${f.name}"\n${many(f.size, "byte")} at ${hex4(f.load)} to ${hex4(f.end - 1)}, ` +
    `${many(f.lines, "line")}\nMemory: ` + f.fits.map((m) => `the ${m.model} (to ${m.top}): ${m.fits ? "fits" : "too big"}`)
    .join("; ") + "\n";
}

// lintora's warnings, as the page words them: "Line 10 (text line 1): what it says", the BASIC
// line first and the editor's beside it where they differ; none that a finding of the checker
// (its `checked` messages) tells of an escape on that line.
function warningsOf(err, checked = "", source = "") {
  const lines = source.split("\n");
  const found = findingsOf(checked);
  return [...err.toString().matchAll(/^line (\d+): warning: (.*)$/gm)]
    .filter(([, line, text]) => !(/escape/.test(text) &&
      found.some((f) => f.line === Number(line) && (f.kind === "backslash" || f.kind === "percent"))))
    .map(([, line, text]) => {
      const number = Number(line);
      const stated = /^[ \t]*(\d+)/.exec(lines[number - 1] ?? "");
      const basic = stated ? Number(stated[1]) : undefined;
      const where = basic === undefined ? `Text line ${number}` : basic === number ? `Line ${basic}` :
        `Line ${basic} (text line ${number})`;
      // The unknown escape in the page's own words.
      const said = text.replace(/^unknown escape `(.+)', inserting literally$/, (_, c) =>
        `\\${c} is no escape: the ${c} is stored by itself and the backslash is dropped. For a backslash, type \\\\.`);
      return `${where}: ${said}\n`;
    }).join("");
}

// lintora-check's findings: line, column, message and kind each.
const findingsOf = (err) =>
  [...err.toString().matchAll(/^[^\n]*?:(\d+):(\d+): (?:warning|error): (.*) \[([a-z-]+)\]$/gm)]
    .map(([, line, column, message, kind]) => ({ line: Number(line), column: Number(column), message, kind }));

// The kinds whose every finding says the machine stops where it stands: surely
// (the errors) or once the program gets there. The page takes this from the
// check's data, never from a message; a test below also holds each such
// finding's message to saying that the machine stops, or its error.
const kStopKinds = ["syntax", "type", "undefined-line", "question", "apostrophe", "else", "data-sign", "flow", "value"];
const stopsOf = (f) => kStopKinds.includes(f.kind);

// The findings the page lists: line, column, message and kind each.
const listedFindings = (tab = page) =>
  tab.$$eval("#findings li", (items) => items.map((item) => ({
    line: Number(item.dataset.line), column: Number(item.dataset.column), message: item.dataset.message,
    kind: item.dataset.kind })));

// A folder of the test's own, removed when the test ends.
const tempDirs = [];
function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lintora-page-"));
  tempDirs.push(dir);
  return dir;
}

afterEach(() => {
  for (const dir of tempDirs.splice(0)) {
    if (dir !== downloads) fs.rmSync(dir, { recursive: true, force: true });
  }
});

async function setSource(text, { machine = "1", labels = false, start = "10", step = "2", name = "",
                                 asTyped = false } = {}, tab = page) {
  await tab.evaluate((text, machine, labels, start, step, name, asTyped) => {
    const set = (id, value) => { document.getElementById(id).value = value; };
    set("machine", machine);
    document.getElementById("labels").checked = labels;
    document.getElementById("as-typed").checked = asTyped;
    set("start", start);
    set("step", step);
    document.getElementById("machine").dispatchEvent(new Event("change"));
    document.getElementById("labels").dispatchEvent(new Event("change"));
    window.lintora.setText(text);
    set("name", name);
    document.getElementById("name").dispatchEvent(new Event("input"));
  }, text, machine, labels, start, step, name, asTyped);
}

// Clicks a button and waits until the page has done what it started.
async function press(selector, tab = page) {
  await tab.click(selector);
  await tab.waitForFunction(() => document.body.dataset.busy === "no");
}

const editorText = (tab = page) => tab.evaluate(() => window.lintora.text());

const textOf = (id) => page.$eval(id, (e) => e.textContent);

// The listing the machine view is drawn from (lintora-list -u --codes).
const machineViewOf = () => page.$eval("#machine-view", (e) => e.dataset.text);

// The bytes a download link gives: what its URL holds, read in the page.
// (Chromium stops starting downloads in a tab after ten, so the downloads
// themselves are tested once, in a tab of their own.)
async function download(selector) {
  const bytes = await page.$eval(selector, async (link) =>
    Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())));
  return Buffer.from(bytes);
}

// Clicks a download link in `tab` and gives the file the browser saved, once
// it says the download has completed.
async function saveDownload(tab, selector) {
  const done = new Promise((resolve, reject) => {
    let guid = null;
    const begin = (event) => { guid ??= event.guid; };
    const progress = (event) => {
      if (event.guid !== guid || event.state === "inProgress") return;
      downloadEvents.off("Browser.downloadWillBegin", begin);
      downloadEvents.off("Browser.downloadProgress", progress);
      if (event.state === "completed") resolve(path.join(downloads, guid));
      else reject(new Error(`download of ${selector} ${event.state}`));
    };
    downloadEvents.on("Browser.downloadWillBegin", begin);
    downloadEvents.on("Browser.downloadProgress", progress);
  });
  await tab.click(selector);
  return fs.readFileSync(await done);
}

// Each item of the page is tried at the sizes people use it at, a laptop's and
// a phone's screen, and on both machines where what it shows depends on the
// machine: each case is named by both.
const kSizes = [{ size: "1366×768", width: 1366, height: 768 }, { size: "phone 390×844", width: 390, height: 844 }];
const kMachines = [{ machine: "1", machineName: "Laser 100/200" }, { machine: "2", machineName: "Colour Genie" }];
const kViews = kSizes.flatMap((s) => kMachines.map((m) => ({ ...s, ...m, name: `${s.size}, ${m.machineName}` })));
const otherMachine = (machine) => (machine === "1" ? "2" : "1");

// Runs `body` with the shared tab at `view`'s size, and at the usual size after.
async function atSize(view, body) {
  await page.setViewport({ width: view.width, height: view.height });
  try {
    return await body();
  } finally {
    await page.setViewport({ width: 1200, height: 900 });
  }
}

// A tab of its own (a browser context of its own: storage of its own) at `view`'s size, closed after `body`.
async function inOwnTab(view, body) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  tab.setDefaultTimeout(0);
  try {
    await tab.setViewport({ width: view.width, height: view.height });
    return await body(tab);
  } finally {
    await context.close();
  }
}

before(async () => {
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ["--no-sandbox"] });
  page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  downloads = tempDir();
  page.setDefaultTimeout(0);
  // Each download is saved under its id, and its progress comes as events.
  downloadEvents = await browser.target().createCDPSession();
  await downloadEvents.send("Browser.setDownloadBehavior",
    { behavior: "allowAndName", downloadPath: downloads, eventsEnabled: true });
  await page.goto("file://" + pagePath);
  await page.waitForFunction(() => window.lintoraReady === true);
});

after(async () => {
  await browser?.close();
  if (downloads) fs.rmSync(downloads, { recursive: true, force: true });
});

test("the page is one file under 1.5 MB that gets ready from the disk", kTestLimit, async () => {
  assert.ok(fs.statSync(pagePath).size < 1.5 * 1024 * 1024, "size " + fs.statSync(pagePath).size);
  const fresh = await browser.newPage();
  fresh.setDefaultTimeout(0);
  await fresh.goto("file://" + pagePath);
  await fresh.waitForFunction(() => window.lintoraReady === true);
  await fresh.close();
});

const examples = (name) => fs.readFileSync(path.join(root, "examples", name), "utf8");
const stemUpper = (name) => name.replace(/\.[^.]*$/, "").toUpperCase();
const conversions = [
  { name: "hello, Laser", source: examples("hello.bas"), options: {} },
  { name: "hello, Colour Genie", source: examples("hello.bas"), options: { machine: "2", name: "HELLO" } },
  { name: "guess, labels mode", source: examples("guess.bas"), options: { labels: true, start: "100", step: "10", name: "GUESS" } },
  { name: "genie example", source: examples("genie.bas"), options: { machine: "2", name: "G" } },
  { name: "an error", source: "10 PRINT\nPRINT\n", options: {},
    said: "Text line 2: no line number: each line of a numbered program starts with one.\n" },
  { name: "a warning", source: "10 PRINT \"\\q\"\n", options: {} },
  { name: "a bad option value", source: "A\n", options: { labels: true, step: "0" },
    said: "Step must be a number from 1 to 9,990.\n" },
  // A CR alone is a character of its line, as the programs read it.
  { name: "a lone CR inside a line", source: "10 PRINT \"A\"\r:PRINT 2\n20 GOTO 10\n", options: {} },
  { name: "a lone CR before an error", source: "10 PRINT\r20 PRINT\nPRINT\n", options: {},
    said: "Text line 2: no line number: each line of a numbered program starts with one.\n" },
  { name: "CR LF line ends", source: "10 PRINT\r\n20 END\r\n", options: {} },
  // An escape lintora does not know, where no finding of the checker tells of it.
  { name: "an unknown escape", source: "10 DATA \\]\n20 END\n", options: {} },
];

for (const c of conversions) {
  test(`Convert gives lintora's file, and says in the page's words what it made: ${c.name}`, kTestLimit, async () => {
    const dir = tempDir();
    const o = { machine: "1", labels: false, start: "10", step: "2", name: "", ...c.options };
    // The files are named after the program: the name field's, with no file opened, else "program";
    // the tape's name is the field's, else PROGRAM.
    const program = o.name === "" ? "program" : o.name.replace(/\.[^.]*$/, "");
    fs.writeFileSync(path.join(dir, program + ".bas"), c.source);
    const args = ["-t", o.machine, "-n", o.name || "PROGRAM"];
    if (o.labels) args.push("-l", "-s", o.start, "-i", o.step);
    const expected = cli("lintora", [...args, "-o", program + ".vz", program + ".bas"], dir);
    await setSource(c.source, c.options);
    assert.equal(await editorText(), c.source, "the editor keeps the text as it is");
    await press("#convert");
    const shown = !(await page.$eval("#downloads", (e) => e.hidden));
    assert.equal(shown, expected.status === 0);
    if (expected.status !== 0) {
      assert.equal(await textOf("#messages"), c.said);
      // The line the page names is the one lintora names.
      const line = c.said.match(/^Text line (\d+):/);
      if (line) assert.match(expected.err.toString(), new RegExp(`^line ${line[1]}: `, "m"));
      return;
    }
    const facts = listFacts(program + ".vz", dir);
    const load = cli("lintora-tape", ["-t", o.machine, "-f", "cas", "-o", "-", program + ".vz"], dir).err.toString()
      .match(/load it with (.*)$/m)[1];
    assert.equal(await textOf("#messages"),
      `Converted for the ${facts.machine}: ${many(facts.size, "byte")} at ${hex4(facts.load)} to ${hex4(facts.end - 1)}, ` +
      `${many(facts.lines, "line")}. Type ${load} on the machine to load its tape.\n` +
      warningsOf(expected.err, cli("lintora-check", [program + ".bas"], dir).err, c.source));
    assert.deepEqual(await download("#get-vz"), fs.readFileSync(path.join(dir, program + ".vz")));
    assert.equal(await page.$eval("#get-vz", (e) => e.download), program + ".vz");

    // The tapes, as lintora-tape makes them of that file.
    for (const [selector, format] of [["#get-cas", "cas"], ["#get-wav", "wav"], ["#get-vzf0", "vz"]]) {
      const tape = cli("lintora-tape", ["-t", o.machine, "-f", format, program + ".vz"], dir);
      assert.equal(tape.status, 0, String(tape.err));
      const name = format === "vz" ? program + "-vzf0.vz" : program + "." + format;
      const written = path.join(dir, name);
      assert.equal(await page.$eval(selector, (e) => e.download), name);
      assert.match(await textOf(selector), new RegExp(`^${name} ${fs.statSync(written).size.toLocaleString("en")} bytes$`));
      assert.deepEqual(await download(selector), fs.readFileSync(written), format);
      if (format === "cas") assert.equal(await textOf("#cload"), tape.err.toString().match(/load it with (.*)$/m)[1]);
    }

    // The listings of the converted program, as lintora-list gives them.
    assert.equal(await textOf("#listing"), cli("lintora-list", [program + ".vz"], dir).out.toString());
    assert.equal(await machineViewOf(), cli("lintora-list", ["-u", "--codes", program + ".vz"], dir).out.toString());
    assert.equal(await textOf("#summary"), summaryOf(facts));

  });
}

test("each download link saves its file in the browser", kTestLimit, async () => {
  const tab = await browser.newPage();
  tab.setDefaultTimeout(0);
  try {
    await tab.goto("file://" + pagePath);
    await tab.waitForFunction(() => window.lintoraReady === true);
    await setSource(examples("guess.bas"), { labels: true }, tab);
    await press("#convert", tab);
    for (const selector of ["#get-vz", "#get-cas", "#get-wav", "#get-vzf0"]) {
      const held = await tab.$eval(selector, async (link) =>
        Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())));
      assert.deepEqual(await saveDownload(tab, selector), Buffer.from(held), selector);
    }
  } finally {
    await tab.close();
  }
});

test("an opened .vz file is listed as lintora-list lists it", kTestLimit, async () => {
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "g.bas"), examples("genie.bas"));
  assert.equal(cli("lintora", ["-t", "2", "-n", "G", "-o", "g.vz", "g.bas"], dir).status, 0);
  // After a conversion, whose message is not this file's.
  await setSource(examples("hello.bas"));
  await press("#convert");
  assert.match(await textOf("#messages"), /^Converted for the Laser/);
  const input = await page.$("#open-vz");
  await input.uploadFile(path.join(dir, "g.vz"));
  await page.waitForFunction(() => document.getElementById("machine-view").dataset.text.includes("COLOUR"));
  assert.equal(await textOf("#messages"), "");
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await machineViewOf(), cli("lintora-list", ["-u", "--codes", "g.vz"], dir).out.toString());
  assert.equal(await textOf("#listing"), cli("lintora-list", ["g.vz"], dir).out.toString());
  assert.equal(await textOf("#summary"), summaryOf(listFacts("g.vz", dir)));
  // Its tapes, as lintora-tape makes them of the file, with the command that loads them.
  for (const [selector, format, name] of [["#get-cas", "cas", "g.cas"], ["#get-wav", "wav", "g.wav"],
                                         ["#get-vzf0", "vz", "g-vzf0.vz"]]) {
    const tape = cli("lintora-tape", ["-f", format, "g.vz"], dir);
    assert.equal(tape.status, 0, String(tape.err));
    assert.equal(await page.$eval(selector, (e) => e.download), name);
    assert.deepEqual(await download(selector), fs.readFileSync(path.join(dir, name)), format);
    if (format === "cas") assert.equal(await textOf("#cload"), "CLOAD \"G\"");
  }
});

test("Check gives lintora-check's findings, and Apply fixes its --fix text", kTestLimit, async () => {
  const source = "10 IF A THEN PRINT \"Y\" ELSE PRINT \"N\"\n20 ? \"HI\":FORI=1TO3:NEXTI\n30 DATA HELLO WORLD,-5\n";
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "program.bas"), source);
  for (const machine of ["1", "2"]) {
    await setSource(source, { machine });
    await press("#check");
    const expected = findingsOf(cli("lintora-check", ["-t", machine, "program.bas"], dir).err);
    assert.deepEqual(await listedFindings(), expected);
    const fixed = cli("lintora-check", ["-t", machine, "--fix", "program.bas"], dir);
    const left = findingsOf(fixed.err);
    const lines = new Set(left.map((f) => f.line)).size;
    await press("#fix");
    assert.equal(await editorText(), fixed.out.toString());
    assert.equal(await textOf("#messages"), `Fixed ${many(expected.length - left.length, "finding")}. Left: ` +
      `${many(left.length, "finding")} on ${many(lines, "line")}.\n`);
    assert.deepEqual(await listedFindings(), findingsOf(cli("lintora-check", ["-t", machine, "-"], dir,
      fixed.out).err));
  }
});

// Guards the programs' own messages (or their tags and offsets) on the page:
// each result worded from its data, the machine's own facts in it (the memory
// of the largest model of the machine chosen), at both sizes.
for (const view of kViews) {
  test(`Check and Apply fixes say in the page's words what they found: ${view.name}`, kTestLimit, () => atSize(view, async () => {
    // 500 lines of some 67 bytes each: more than a .vz file holds.
    const tooBig = Array.from({ length: 500 }, (_, i) => `${i + 1} REM ${"X".repeat(60)}\n`).join("");
    const largest = view.machine === "2" ? "Colour Genie 32 KB has room for 26,623" : "Laser 310 has room for 15,639";
    const cases = [
      { text: "10 PRINT 1\n", said: "No findings: every line is stored as typing it in stores it.\n" },
      { text: "10 ?1\n20 ?2:?3\n", said: "3 findings on 2 lines; 3 have fixes (Apply fixes, or Fix on a line).\n" },
      { text: "10 DATA -1\n", said: "1 finding on 1 line.\n" },
      { text: "10 END\n@a:\n", said: "Text line 2: no line number. This looks like a labels program (its lines start " +
          "with @name:): tick Labels mode.\n" },
      // The BASIC line first, the editor's beside it where the two differ.
      { text: "10 END\n110 A=1\n110 B=2\n", said: "Line 110 (text line 3): line 110 comes after line 110: the numbers " +
          "must go up.\n" },
      { text: tooBig, said: /^The program is too big: it needs [\d,]+ bytes( at line \d+)?, and a \.vz file holds at most 32,767\.\s/ },
    ];
    for (const c of cases) {
      await setSource(c.text, { machine: view.machine });
      await press("#check");
      if (typeof c.said === "string") assert.equal(await textOf("#messages"), c.said, c.text.slice(0, 40));
      else assert.match(await textOf("#messages"), c.said, c.text.slice(0, 40));
    }
    // Convert names the machine's largest memory.
    await setSource(tooBig, { machine: view.machine });
    await press("#convert");
    assert.ok((await textOf("#messages")).includes(`The ${largest} bytes of program.`), await textOf("#messages"));
    await setSource("10 PRINT 1\n", { machine: "1" });
  }));
}

test("As typed on the machine: Convert, Check and the listing are the programs' --as-typed", kTestLimit, async () => {
  for (const [fixture, machine] of [["words", "1"], ["cg_guess", "2"]]) {
    const source = fs.readFileSync(path.join(root, "tests/fixtures/typed", fixture + ".bas"), "latin1");
    const dir = tempDir();
    fs.writeFileSync(path.join(dir, "out.bas"), source, "latin1");
    const expected = cli("lintora", ["-t", machine, "-n", "PROGRAM", "--as-typed", "-o", "out.vz", "out.bas"], dir);
    assert.equal(expected.status, 0, String(expected.err));
    await setSource(source, { machine, asTyped: true });
    await press("#convert");
    assert.match(await textOf("#messages"), new RegExp(`^Converted for the .*: ${many(listFacts("out.vz", dir).size, "byte")} `));
    assert.equal((await textOf("#messages")).split("\n").slice(1).join("\n"),
      warningsOf(expected.err, cli("lintora-check", ["-t", machine, "--as-typed", "out.bas"], dir).err, source), fixture);
    assert.deepEqual(await download("#get-vz"), fs.readFileSync(path.join(dir, "out.vz")), fixture);
    assert.equal(await textOf("#listing"), cli("lintora-list", ["--as-typed", "out.vz"], dir).out.toString());
    fs.writeFileSync(path.join(dir, "program.bas"), source, "latin1");
    await press("#check");
    const checked = cli("lintora-check", ["-t", machine, "--as-typed", "program.bas"], dir);
    assert.deepEqual(await listedFindings(), findingsOf(checked.err), fixture);
  }
  await setSource("10 PRINT 1\n");
});

test("the image-full benchmark input converts", kTestLimit, async () => {
  const unit = 'PRINT "Hi %a \\::\\ .";A$:IF X>1 THEN GOTO 10:FOR I=1 TO 9:NEXT I:';
  let text = "";
  for (let n = 1; n <= 33; ++n) text += (`${n} ` + unit.repeat(40)).slice(0, 989) + "\n";
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "big.bas"), text);
  const expected = cli("lintora", ["-t", "1", "-o", "big.vz", "big.bas"], dir);
  assert.equal(expected.status, 0, String(expected.err));
  const status = await page.evaluate(async (text) =>
    (await window.lintora.run(window.lintora.TOOL.convert, ["-t", "1"], new TextEncoder().encode(text), "big")).status,
  text);
  assert.equal(status, 0);
});

test("an opened .bas file converts as the file does", kTestLimit, async () => {
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "hello.bas"), examples("hello.bas"));
  // The name on the tape follows the file's, as the page was left with its default name.
  const expected = cli("lintora", ["-t", "1", "-n", "HELLO", "-o", "hello.vz", "hello.bas"], dir);
  await setSource("10 PRINT \"BEFORE\"\n");
  await press("#convert");
  assert.equal(await page.$eval("#downloads", (e) => e.hidden), false);
  await setSource("");
  const input = await page.$("#open-source");
  await input.uploadFile(path.join(dir, "hello.bas"));
  await page.waitForFunction(() => window.lintora.text().includes("HELLO FROM LINTORA"));
  // The name on the tape follows the file's: the field is left empty for it, and shows it.
  assert.equal(await page.$eval("#name", (e) => e.value), "");
  assert.equal(await page.$eval("#name", (e) => e.placeholder), "HELLO");
  // The last program's downloads and listing are gone: they are not this text's.
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await page.$eval("#downloads", (e) => e.hidden), true);
  assert.equal(await textOf("#listing"), "");
  await press("#convert");
  assert.equal(expected.status, 0);
  assert.match(await textOf("#messages"), /Type CLOAD "HELLO" on the machine/);
  assert.equal(await textOf("#results-source"), "From your text (opened as hello.bas)");
  assert.deepEqual(await download("#get-vz"), fs.readFileSync(path.join(dir, "hello.vz")));
  // A name typed in is this text's: another file opened takes its own name, and Ctrl+Z of
  // the open gives back the text, its file's name and the name typed.
  await page.$eval("#name", (e) => { e.value = "GAME"; e.dispatchEvent(new Event("input")); });
  fs.writeFileSync(path.join(dir, "guess.bas"), "10 PRINT \"OTHER\"\n");
  await input.uploadFile(path.join(dir, "guess.bas"));
  await page.waitForFunction(() => window.lintora.text().includes("OTHER"));
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await page.$eval("#name", (e) => e.value), "");
  await press("#convert");
  assert.match(await textOf("#messages"), /Type CLOAD "GUESS" on the machine/);
  assert.equal(await page.$eval("#get-vz", (e) => e.download), "guess.vz");
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("z");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => window.lintora.text().includes("HELLO FROM LINTORA"));
  assert.equal(await page.$eval("#name", (e) => e.value), "GAME");
  assert.equal(await page.$eval("body", (e) => e.dataset.stale), "yes", "the guess.bas results are stale at once");
  await press("#convert");
  assert.match(await textOf("#messages"), /Type CLOAD "GAME" on the machine/);
  assert.equal(await page.$eval("#get-vz", (e) => e.download), "hello.vz");
  // Text typed over the whole of an opened file's is the person's own: no file's name.
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.type("10 PRINT 1\n");
  assert.equal(await page.$eval("#name", (e) => e.placeholder), "PROGRAM");
  assert.equal(await page.$eval("#name", (e) => e.value), "");
  await press("#convert");
  assert.match(await textOf("#messages"), /Type CLOAD "PROGRAM" on the machine/);
  assert.equal(await page.$eval("#get-vz", (e) => e.download), "program.vz");
  assert.equal(await textOf("#results-source"), "From your text");
  // A name as it is typed marks the results stale at once, before the field loses focus.
  await page.focus("#name");
  await page.keyboard.type("X");
  assert.equal(await page.$eval("body", (e) => e.dataset.stale), "yes");
  assert.equal(await page.$eval("#stale-note", (e) => e.hidden), false);
});

test("the editor's focus is marked as the other controls' is", kTestLimit, async () => {
  // The mark a button shows when it has the focus, as the page's style sheet gives it.
  const button = await page.evaluate(() => {
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (!rule.selectorText?.includes("button:focus-visible")) continue;
        const probe = document.createElement("div");
        probe.style.outline = rule.style.outline;
        document.body.append(probe);
        const outline = getComputedStyle(probe).outline;
        probe.remove();
        return outline;
      }
    }
    return "none";
  });
  assert.match(button, /solid 3px/);
  await page.click(".cm-content");
  const editor = await page.$eval(".cm-editor", (e) => getComputedStyle(e).outline);
  assert.equal(editor, button);
});

test("First line and Step show in labels mode only, and results take room once there are some", kTestLimit, async () => {
  const context = await browser.createBrowserContext();  // nothing kept from the other tests
  const tab = await context.newPage();
  tab.setDefaultTimeout(0);
  try {
    await tab.goto("file://" + pagePath);
    await tab.waitForFunction(() => window.lintoraReady === true);
    const shown = (selector) => tab.$eval(selector, (e) => e.offsetParent !== null);
    // On a laptop's first screen every option is in view, with the editor and the buttons.
    await tab.setViewport({ width: 1366, height: 768 });
    for (const selector of ["#machine", "#labels", "#as-typed", "#name", "#convert", "#check", "#fix", ".cm-editor"]) {
      const bottom = await tab.$eval(selector, (e) => e.getBoundingClientRect().bottom);
      assert.ok(bottom <= 768, `${selector} ends at ${bottom}`);
    }
    assert.equal(await shown("#start"), false);
    assert.equal(await shown("#step"), false);
    for (const selector of ["#messages", "#listing", "#summary", "#machine-view"]) {
      assert.equal(await shown(selector), false, `${selector} takes no room before there are results`);
    }
    await tab.click("#labels");
    assert.equal(await shown("#start"), true);
    assert.equal(await shown("#step"), true);
    await tab.click("#convert");
    await tab.waitForFunction(() => document.body.dataset.busy === "no");
    assert.equal(await shown("#messages"), true);
  } finally {
    await context.close();
  }
});

test("the text, the options and the file name come back after a reload; the first time the page is as typed",
  kTestLimit, async () => {
    const context = await browser.createBrowserContext();
    const tab = await context.newPage();
    tab.setDefaultTimeout(0);
    try {
      await tab.goto("file://" + pagePath);
      await tab.waitForFunction(() => window.lintoraReady === true);
      assert.equal(await tab.$eval("#as-typed", (e) => e.checked), true, "as typed on the machine the first time");
      await setSource("10 PRINT 42\n", { machine: "2", name: "KEPT", labels: true, start: "100" }, tab);
      await tab.reload();
      await tab.waitForFunction(() => window.lintoraReady === true);
      assert.equal(await tab.evaluate(() => window.lintora.text()), "10 PRINT 42\n");
      const options = await tab.evaluate(() => ["machine", "name", "start"].map((id) => document.getElementById(id).value)
        .concat(["labels", "as-typed"].map((id) => document.getElementById(id).checked)));
      assert.deepEqual(options, ["2", "KEPT", "100", true, false]);
    } finally {
      await context.close();
    }
  });

// The bytes "Download the text as .bas" gives in `tab`.
async function sourceBytes(tab) {
  return Buffer.from(await tab.evaluate(async () => {
    const link = document.getElementById("get-source");
    const stop = (event) => event.preventDefault();
    window.addEventListener("click", stop, true);
    link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    window.removeEventListener("click", stop, true);
    return Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
  }));
}

// Guards text lost on a reload: keys typed just before it (a write put off), a
// file that is no UTF-8 (kept as text, its bytes changed), a text past
// localStorage's quota; and the machine the text is for, which a reload must
// not put back to the Laser.
for (const view of kViews) {
  test(`nothing typed is lost: a reload at once after typing, after a Latin-1 file with graphics bytes, with a 3 MB text: ${view.name}`,
  kTestLimit, () => inOwnTab(view, async (tab) => {
    const reload = async () => {
      await tab.reload();
      await tab.waitForFunction(() => window.lintoraReady === true);
      assert.equal(await tab.$eval("#machine", (e) => e.value), view.machine, "the machine comes back with the text");
    };
    const dir = tempDir();
    {
      await tab.goto("file://" + pagePath);
      await tab.waitForFunction(() => window.lintoraReady === true);
      await tab.select("#machine", view.machine);
      // Keys typed, and the page reloaded at once.
      await tab.evaluate(() => window.lintora.setText(""));
      await tab.click(".cm-content");
      await tab.keyboard.type("10 PRINT \"TYPED\"\n20 GOTO 10");
      await reload();
      assert.equal(await tab.evaluate(() => window.lintora.text()), "10 PRINT \"TYPED\"\n20 GOTO 10");

      // A file that is no UTF-8, with the Laser's graphics bytes, a line added to it.
      const graphics = Buffer.from([...Buffer.from("10 PRINT \""), 0x8f, 0x83, 0xa3, ...Buffer.from("\"\n")]);
      fs.writeFileSync(path.join(dir, "blocks.bas"), graphics);
      await (await tab.$("#open-source")).uploadFile(path.join(dir, "blocks.bas"));
      await tab.waitForFunction(() => window.lintora.text().startsWith("10 PRINT"));
      await tab.waitForFunction(() => document.body.dataset.busy === "no");
      await tab.click(".cm-content");
      await tab.keyboard.down("Control");
      await tab.keyboard.press("End");
      await tab.keyboard.up("Control");
      await tab.keyboard.type("20 END\n");
      await reload();
      assert.deepEqual(await sourceBytes(tab), Buffer.concat([graphics, Buffer.from("20 END\n")]));
      assert.equal(await tab.$eval("#name", (e) => e.placeholder), "BLOCKS", "the file's name is kept with its text");
      assert.equal(await tab.$eval("#keep-note", (e) => e.hidden), true);

      // A text of 3 MB, beyond what localStorage holds, a key typed, reloaded at once.
      const big = "10 REM " + "X".repeat(60) + "\n";
      const text = big.repeat(Math.ceil(3e6 / big.length));
      await tab.evaluate((t) => window.lintora.setText(t), text);
      // Its first line clicked: the middle of the whole text's box is far off the screen.
      await tab.click(".cm-line");
      await tab.keyboard.down("Control");
      await tab.keyboard.press("Home");
      await tab.keyboard.up("Control");
      await tab.keyboard.type("1");
      await reload();
      const back = await tab.evaluate(() => window.lintora.text());
      assert.equal(back.length, text.length + 1);
      assert.ok(back === "1" + text, "every byte of the 3 MB text");
      assert.equal(await tab.$eval("#keep-note", (e) => e.hidden), true);
    }
  }));
}

// Guards results of one source shown beside another's (a dropped file's under
// the text's findings), stale results unmarked until a field loses focus, a
// tape named after the file before, and a listing edited that keeps the
// machine the page was on rather than its file's.
for (const view of kViews) {
  test(`each result names its source and belongs to it alone; a listing edited is its machine's program: ${view.name}`,
  kTestLimit, () => atSize(view, async () => {
    const dir = tempDir();
    // A program of the machine, and on its tape the name the machine's CLOAD takes (the Colour Genie's is one letter).
    const [program, cload] = view.machine === "2" ? ["10 COLOUR 3:PRINT \"HI\"\n20 GOTO 10\n", 'CLOAD "C"']
      : ["10 PRINT \"HI\"\n20 GOTO 10\n", 'CLOAD "CGAME"'];
    fs.writeFileSync(path.join(dir, "cg.bas"), program);
    assert.equal(cli("lintora", ["-t", view.machine, "-n", "CGAME", "-o", "cg.vz", "cg.bas"], dir).status, 0);
    fs.writeFileSync(path.join(dir, "junk.vz"), Buffer.from("VZF0 this is no program at all"));
    const visible = (selector) => page.$eval(selector, (e) => !e.hidden && getComputedStyle(e).display !== "none");
    await setSource("10 ? 1\n20 PRINT 2**3\n", { machine: view.machine });
    await press("#convert");
    assert.equal(await textOf("#results-source"), "From your text");
    assert.ok((await listedFindings()).length > 0);
    // A .vz opened: nothing of the text's results stays beside its own.
    await (await page.$("#open-vz")).uploadFile(path.join(dir, "cg.vz"));
    await page.waitForFunction(() => document.getElementById("results-source").textContent === "From cg.vz");
    await page.waitForFunction(() => document.body.dataset.busy === "no");
    assert.deepEqual(await listedFindings(), []);
    assert.equal(await textOf("#messages"), "");
    assert.equal(await visible("#convert-note"), false);
    assert.equal(await page.$$eval(".cm-lintRange", (e) => e.length), 0, "no marks of the text's check");
    assert.equal(await page.$eval("#get-vz", (e) => e.download), "cg.vz");
    assert.equal(await textOf("#cload"), cload);
    // The text changed: the file's results say they are not the text's, at once.
    await page.click(".cm-content");
    await page.keyboard.type("X");
    assert.equal(await page.$eval("body", (e) => e.dataset.stale), "yes");
    assert.equal(await textOf("#stale-note"),
      "These results are of cg.vz, not of the text in the editor: Convert or Check for the text's.");
    // Its listing edited, on the page set for the other machine, is a program of the file's machine, with the
    // file's name on its tape.
    await setSource("10 END\n", { machine: otherMachine(view.machine) });
    await (await page.$("#open-vz")).uploadFile(path.join(dir, "cg.vz"));
    await page.waitForFunction(() => !document.getElementById("edit-listing").hidden);
    await page.click("#edit-listing");
    assert.equal(await page.$eval("#machine", (e) => e.value), view.machine);
    assert.equal(await page.$eval("#name", (e) => e.value), "CGAME");
    await press("#convert");
    assert.equal(await textOf("#tape-machine"), view.machineName);
    assert.deepEqual(await download("#get-vz"), fs.readFileSync(path.join(dir, "cg.vz")));
    assert.equal(await textOf("#results-source"), "From your text (opened as cg.bas)");
    // Stale at once, key by key: the name on the tape as it is typed (before the field loses focus), and an
    // option; the tape then takes the new name.
    await page.click("#name", { clickCount: 3 });
    await page.keyboard.type("NEW");
    assert.equal(await page.$eval("body", (e) => e.dataset.stale), "yes", "stale as the name is typed");
    await press("#convert");
    assert.equal(await page.$eval("body", (e) => e.dataset.stale), "no");
    assert.equal(await textOf("#cload"), view.machine === "2" ? 'CLOAD "N"' : 'CLOAD "NEW"');
    await page.click("#as-typed");
    assert.equal(await page.$eval("body", (e) => e.dataset.stale), "yes", "stale as an option changes");
    // A file of which nothing lists leaves no headings of the file before, partial or not.
    await (await page.$("#open-vz")).uploadFile(path.join(dir, "junk.vz"));
    await page.waitForFunction(() => document.getElementById("results-source").textContent === "From junk.vz");
    await page.waitForFunction(() => document.body.dataset.busy === "no");
    assert.equal(await visible("#listing-error"), true);
    assert.deepEqual(await page.$$eval("#listing-drop h3", (e) => e.map((h) => getComputedStyle(h).display)),
      ["none", "none", "none"]);
    assert.equal(await visible("#downloads"), false);
    assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "failed");
    await setSource("10 END\n", { machine: "1" });
  }));
}

test("no text is lost: an opened file is undone with Ctrl+Z, a .vz dropped on the editor is listed, a listing can be edited",
  kTestLimit, async () => {
    const dir = tempDir();
    fs.writeFileSync(path.join(dir, "hello.bas"), examples("hello.bas"));
    fs.writeFileSync(path.join(dir, "g.bas"), examples("genie.bas"));
    assert.equal(cli("lintora", ["-t", "2", "-n", "G", "-o", "g.vz", "g.bas"], dir).status, 0);
    const undo = async () => {
      await page.click(".cm-content");
      await page.keyboard.down("Control");
      await page.keyboard.press("z");
      await page.keyboard.up("Control");
    };
    const mine = "10 PRINT \"MY OWN TEXT\"\n";
    await setSource(mine);
    await (await page.$("#open-source")).uploadFile(path.join(dir, "hello.bas"));
    await page.waitForFunction(() => window.lintora.text().includes("HELLO FROM LINTORA"));
    await undo();
    assert.equal(await editorText(), mine, "Ctrl+Z gives back the text the file replaced");

    // Dropped on the text, a .vz is listed, not pasted in.
    await page.evaluate(async (bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "g.vz"));
      document.querySelector(".cm-content").dispatchEvent(
        new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...fs.readFileSync(path.join(dir, "g.vz"))]);
    await page.waitForFunction(() => document.getElementById("machine-view").dataset.text.includes("COLOUR"));
    await page.waitForFunction(() => document.body.dataset.busy === "no");
    assert.equal(await editorText(), mine);
    assert.equal(await textOf("#listing"), cli("lintora-list", ["g.vz"], dir).out.toString());

    // Its listing into the editor, in one change that Ctrl+Z undoes.
    assert.equal(await page.$eval("#edit-listing", (e) => e.hidden), false);
    await page.click("#edit-listing");
    assert.equal(await editorText(), cli("lintora-list", ["g.vz"], dir).out.toString());
    await undo();
    assert.equal(await editorText(), mine);
  });

test("a listing as source text converts back to the same program, a byte with no character included", kTestLimit,
  async () => {
    const dir = tempDir();
    // As typed, the byte is written by its value; in lintora's own mode, which has no such escape, as itself.
    fs.writeFileSync(path.join(dir, "typed.bas"), "10 PRINT \"\\{9F}A\":REM \\{C1}\n");
    fs.writeFileSync(path.join(dir, "own.bas"), Buffer.from("10 PRINT \"\x9fA\"\n", "latin1"));
    assert.equal(cli("lintora", ["--as-typed", "-o", "typed.vz", "typed.bas"], dir).status, 0);
    assert.equal(cli("lintora", ["-o", "own.vz", "own.bas"], dir).status, 0);
    for (const [file, asTyped] of [["typed.vz", true], ["own.vz", false]]) {
      await setSource("10 END\n", { asTyped });
      await (await page.$("#open-vz")).uploadFile(path.join(dir, file));
      await page.waitForFunction(() => document.getElementById("listing").textContent.includes("PRINT"));
      await page.waitForFunction(() => document.body.dataset.busy === "no");
      if (asTyped) assert.equal(await textOf("#listing"), "10 PRINT \"\\{9F}A\":REM \\{C1}\n");
      await page.click("#edit-listing");
      await press("#convert");
      const original = fs.readFileSync(path.join(dir, file));
      assert.deepEqual((await download("#get-vz")).subarray(24), original.subarray(24), file);
    }
  });

// Guards a program that will stop looking like a success: the stop said first,
// in the error colour, with its own mark, the files still offered but under
// it, where the phone's narrow column could put them first; and a failed
// conversion that looks like one. The machine's error is each machine's own.
for (const view of kViews) {
  test(`Convert shows the checker's findings for the same text and options, each mark over its word: ${view.name}`,
  kTestLimit, () => atSize(view, async () => {
    const dir = tempDir();
    const source = "10 CLS\n20 FORI=1TO10:PRINTI:NEXT\n30 ? \"HI\"\n";
    fs.writeFileSync(path.join(dir, "program.bas"), source);
    for (const asTyped of [false, true]) {
      await setSource(source, { asTyped, machine: view.machine });
      await press("#convert");
      const expected = cli("lintora-check", ["-t", view.machine, ...(asTyped ? ["--as-typed"] : []), "program.bas"], dir)
        .err.toString();
      const found = findingsOf(expected);
      const note = await textOf("#convert-note");
      if (asTyped) {
        assert.equal(found.length, 0, expected);
        assert.equal(note, "Converted; the checker finds nothing to look at.");
        assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "ok");
      } else {
        // TO where FOR's name runs on is a syntax error on the machine: that comes first, in the error colour.
        const error = found.find((f) => f.kind === "syntax");
        assert.ok(error, expected);
        // Errors: what the machine surely stops on, and the warnings that say it stops there.
        const errors = found.filter(stopsOf).length;
        for (const f of found.filter(stopsOf)) assert.match(f.message, /stops|ERROR| Error/, `${f.kind}: ${f.message}`);
        const others = found.length - errors;
        // The machine's own error, as the finding's message begins with it.
        assert.equal(note, `Will stop with ${error.message.split(":")[0]} at line ${source.split("\n")[error.line - 1].match(/^\d+/)[0]}. ` +
          "Converted all the same: the files are below, but the program stops there when it runs; the checker finds " +
          `${many(errors, "error")} and ${many(others, "warning")} (see the findings).`);
        assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "stops");
        assert.equal(await page.$eval("#convert-note", (e) => getComputedStyle(e).color), "rgb(163, 22, 11)");
        assert.equal(await page.$eval("#downloads", (e) => e.hidden), false, "the files are still offered");
        const [said, files] = await page.evaluate(() => ["convert-note", "downloads"].map((id) =>
          document.getElementById(id).getBoundingClientRect().top));
        assert.ok(said < files, `the stop said at ${said}, above the files at ${files}`);
        assert.deepEqual(await page.$$eval("#findings li.error", (e) => e.map((li) => li.dataset.line)), [String(error.line)]);
        assert.equal(await page.$eval("#findings li.error .mark", (e) => e.textContent), "\u2716");
        const [markWidth, markColour] = await page.$eval("#findings li.error .mark", (e) =>
          [e.getBoundingClientRect().width, getComputedStyle(e).color]);
        assert.ok(markWidth > 0, "the error's mark shows");
        assert.equal(markColour, "rgb(192, 57, 43)", "the error's mark in the error colour");
        assert.ok((await textOf("#messages")).startsWith(`Converted for the ${view.machineName}: `));
        const marks = await page.$$eval(".cm-lintRange", (e) => e.map((m) => m.textContent));
        assert.ok(marks.includes("FORI"), `the glued name is marked whole: ${JSON.stringify(marks)}`);
      }
    }
    // A failed conversion looks like a failure: the summary and the message in the error colour, no files.
    await setSource("10 PRINT\n20 PRINT\n20 END\n", { machine: view.machine });
    await press("#convert");
    assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "failed");
    assert.match(await textOf("#convert-note"), /^Not converted/);
    assert.equal(await page.$eval("#messages", (e) => e.classList.contains("failed")), true);
    assert.equal(await page.$eval("#downloads", (e) => e.hidden), true);
    // A warning that says the machine stops is shown as a stop, not with the warning's triangle; the
    // summary names the machine's error the finding gives, on each machine in its words
    // (the Colour Genie's are not the Laser's: read out of a message, they were missed).
    const stops = [
      ["1", "10 A=1/0\n20 NEXT J\n", ["stop", "stop"], /^Stops with \?DIVISION BY ZERO ERROR at line 10 if it gets there\. /],
      ["2", "10 A=1/0\n20 NEXT J\n", ["stop", "stop"], /^Stops with \?\/0 Error at line 10 if it gets there\. /],
      ["1", "10 GOTO 100\n20 A=1/0\n", ["stop", "stop"], /^Stops with \?UNDEF'D STATEMENT ERROR at line 10 if it gets there\. /],
      ["2", "10 GOTO 100\n20 A=1/0\n", ["stop", "stop"], /^Stops with \?UL Error at line 10 if it gets there\. /],
      // A syntax finding names its own error (?SYNTAX ERROR and ?MISSING OPERAND ERROR are both of its kind).
      ["1", "10 PRINT 1\n20 FOR I=1 TO\n30 ? 1\n", ["error", "stop"], /^Will stop with \?MISSING OPERAND ERROR at line 20\. /],
      ["2", "10 PRINT 1\n20 A=1)\n", ["error"], /^Will stop with \?SN Error at line 20\. /],
      ["1", "10 ? 1\n", ["stop"], /^Stops with \?SYNTAX ERROR at line 10 if it gets there\. /],
      ["2", "10 ? 1\n", ["stop"], /^Stops with \?SN Error at line 10 if it gets there\. /],
      ["2", "10 A$=1\n", ["error"], /^Will stop with \?TM Error at line 10\. /],
      ["1", "10 A$=1\n", ["error"], /^Will stop with \?TYPE MISMATCH ERROR at line 10\. /],
    ];
    for (const [machine, text, gravities, said] of stops.filter(([machine]) => machine === view.machine)) {
      await setSource(text, { machine });
      await press("#convert");
      assert.deepEqual(await page.$$eval("#findings li", (e) => e.map((li) => li.dataset.gravity)), gravities, text);
      assert.match(await textOf("#convert-note"), said, text);
    }
    await setSource("10 PRINT 1\n", { machine: "1" });
  }));
}

test("Fix after an edit checks the text again first, and what Apply fixes leaves stays marked", kTestLimit, async () => {
  const source = "10 ? 1\n20 DATA 1,-2\n";
  await setSource(source);
  await press("#check");
  // An edit, then the question's Fix: the text is checked again, and the line fixed.
  await page.evaluate(() => {
    const v = window.lintora.view();
    v.dispatch({ changes: { from: v.state.doc.length, insert: "30 END\n" } });
  });
  await page.click('#findings li[data-kind="question"] button.fix-one');
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await editorText(), "10 PRINT 1\n20 DATA 1,-2\n30 END\n");
  // Apply fixes: the sign in DATA, which no fix mends, stays marked and listed.
  await setSource(source);
  await press("#fix");
  assert.equal(await editorText(), "10 PRINT 1\n20 DATA 1,-2\n");
  assert.deepEqual(await page.$$eval("#findings .kind-filters label", (e) => e.map((x) => x.textContent)),
    [" A signed number in DATA (1)"]);
  // READ stops on it: marked as an error.
  assert.equal(await page.$$eval(".cm-lintRange-error", (e) => e.length), 1);
});

test("a text with no program line converts to a message, not to an empty file and a tape of it", kTestLimit, async () => {
  for (const text of ["", "# only a comment\n\n"]) {
    await setSource(text);
    await press("#convert");
    assert.equal(await textOf("#messages"), "");
    assert.equal(await textOf("#convert-note"),
      "Nothing converted: the text holds no program line, so there is no file or tape to make.");
    assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "failed");
    assert.equal(await page.$eval("#downloads", (e) => e.hidden), true, JSON.stringify(text));
  }
});

test("the keyboard reaches Convert, and the page reads at 200 % zoom without sideways scrolling", kTestLimit, async () => {
  await setSource("10 PRINT 1\n");
  await page.focus("#get-source");
  for (let i = 0; i < 10 && (await page.evaluate(() => document.activeElement.id)) !== "convert"; ++i) {
    await page.keyboard.press("Tab");
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), "convert");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.match(await textOf("#messages"), /^Converted for the /);
  await page.setViewport({ width: 600, height: 450, deviceScaleFactor: 2 });  // a 1200-pixel window at 200 %
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  await page.setViewport({ width: 1200, height: 900 });
  assert.ok(overflow <= 0, `${overflow} pixels too wide`);
});

test("served as a static file, the page works the same", kTestLimit, async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(fs.readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const served = await browser.newPage();
  served.setDefaultTimeout(0);
  try {
    await served.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await served.waitForFunction(() => window.lintoraReady === true);
    await press("#convert", served);
    assert.match(await served.$eval("#messages", (e) => e.textContent), /^Converted for the /);
  } finally {
    await served.close();
    server.close();
  }
});

// Where the page's screenshots go, for a person to look at: build-web/, beside
// the page's folder, never served with it.
const shots = path.dirname(path.dirname(pagePath));

test("results that no longer belong to the text are marked stale, and a failure clears them", kTestLimit, async () => {
  await setSource(examples("genie.bas"), { machine: "2", name: "G" });
  await press("#convert");
  assert.equal(await page.$eval("#downloads", (e) => e.hidden), false);
  assert.equal(await page.evaluate(() => document.body.dataset.stale), "no");
  // A change of the text, typed in the editor.
  await page.click(".cm-content");
  await page.keyboard.type("1");
  assert.equal(await page.evaluate(() => document.body.dataset.stale), "yes");
  assert.equal(await page.$eval("#stale-note", (e) => e.hidden), false);
  // A conversion that fails leaves nothing of the last program, made for the other machine.
  await setSource("10 PRINT\nPRINT\n");
  await press("#convert");
  assert.equal(await page.$eval("#downloads", (e) => e.hidden), true);
  assert.equal(await machineViewOf(), "");
  assert.equal(await textOf("#listing"), "");
  assert.equal(await textOf("#summary"), "");
  assert.equal(await page.$eval("#listing-error", (e) => e.hidden), false);
  assert.equal(await page.evaluate(() => document.body.dataset.stale), "no");
  // A change of an option makes the results stale too.
  await setSource(examples("hello.bas"));
  await press("#convert");
  await page.select("#machine", "2");
  assert.equal(await page.evaluate(() => document.body.dataset.stale), "yes");
  await page.select("#machine", "1");
});

test("of two Converts with an option changed between, the later one's results stand", kTestLimit, async () => {
  await setSource(examples("hello.bas"));
  // The first converts; labels mode, ticked before its tapes are made, refuses the second.
  await page.evaluate(() => {
    document.getElementById("convert").click();
    document.getElementById("labels").checked = true;
    document.getElementById("labels").dispatchEvent(new Event("change"));
    document.getElementById("convert").click();
  });
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await page.$eval("#downloads", (e) => e.hidden), true, "no tape of the first is offered");
  assert.equal(await page.$eval("#get-cas", (e) => e.hidden), true);
  assert.match(await textOf("#messages"), /labels/i, "the second's error is told");
  await setSource("10 PRINT 1\n");
});

// The cells of the machine view, row by row: [text, classes, code, quarter colours].
const screenRows = () =>
  page.$$eval("#machine-view .row", (rows) =>
    rows.map((row) => Array.from(row.children, (cell) => ({
      text: cell.textContent, classes: cell.className, code: cell.dataset.code || "", title: cell.title,
      quarters: Array.from(cell.children, (q) => getComputedStyle(q).backgroundColor),
    }))));

// Guards a screen in ASCII where the machine draws its own characters (the
// Colour Genie's up arrow for its exponent, the Laser's up and left arrows),
// block graphics in the wrong colours, and a screen cut or too wide on a phone.
for (const { width, height } of kSizes) {
  test(`each machine's own screen, ${width} pixels wide`, kTestLimit, async () => {
    await page.setViewport({ width, height });
    try {
      // Laser: as typed, any byte: a yellow block cell (bits 4-6 = 1), a black one, inverse A, and a
      // line longer than the 32 columns, which LIST wraps.
      await setSource(`10 PRINT "\\{9F}\\{80}\\{C1}"\n20 PRINT "${"X".repeat(40)}"\n30 A=2^3:B_=1\n`, { asTyped: true });
      await press("#convert");
      let rows = await screenRows();
      assert.ok(rows.every((row) => row.length <= 32), "32 columns");
      const [yellow, black, inverse] = rows[0].slice(10, 13);
      assert.deepEqual(yellow.quarters, Array(4).fill("rgb(230, 230, 46)"), "0x9F: four yellow quarters");
      assert.deepEqual(black.quarters, Array(4).fill("rgb(0, 0, 0)"), "0x80: four black quarters");
      assert.equal(inverse.text, "A");
      assert.match(inverse.classes, /inverse/);
      assert.equal(rows.length, 4, "line 20 wraps at 32 columns");
      assert.equal(rows[1].map((c) => c.text).join("") + rows[2].map((c) => c.text).join(""),
        `20 PRINT "${"X".repeat(40)}"`, "as typed, the blank is stored");
      // The Laser's screen draws ^ and _ as its up and left arrows.
      assert.equal(rows[3].map((c) => c.text).join(""), "30 A=2\u21913:B\u2190=1");
      await page.screenshot({ path: path.join(shots, `page-laser-${width}.png`), fullPage: true });

      // Colour Genie: 40 columns; a code its screen draws otherwise is marked, its code on hover.
      await setSource(`10 PRINT "ab"\n20 PRINT "${"X".repeat(40)}"\n30 A=2^3\n`, { machine: "2", name: "G" });
      await press("#convert");
      rows = await screenRows();
      assert.ok(rows.every((row) => row.length <= 40), "40 columns");
      assert.equal(await page.$eval("#machine-view", (e) => e.className), "screen genie");
      const marked = rows[0].filter((c) => /code/.test(c.classes));
      assert.deepEqual(marked.map((c) => c.title), ["0xC1", "0xC2"]);
      assert.equal(rows.length, 4, "line 20 wraps at 40 columns");
      // The Colour Genie's exponent, 5B, is its up arrow on its screen.
      assert.equal(rows[3].map((c) => c.text).join(""), "30 A=2\u21913");
      await page.screenshot({ path: path.join(shots, `page-genie-${width}.png`), fullPage: true });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      assert.ok(overflow <= 0, `${overflow} pixels too wide`);
      // All 40 columns are whole: the screen scales to the width, nothing of it is cut.
      const [cut, right] = await page.$eval("#machine-view", (e) => [e.scrollWidth - e.clientWidth, e.getBoundingClientRect().right]);
      assert.ok(cut <= 0 && right <= width, `the screen is cut by ${cut} pixels, ends at ${right}`);
      // Convert, pressed at the top of the page, brings its results into view; the tape line wraps on a phone.
      await page.evaluate(() => window.scrollTo(0, 0));
      await press("#convert");
      const top = await page.$eval("#results", (e) => e.getBoundingClientRect().top);
      assert.ok(top >= -1 && top < height, `the results begin at ${top} of ${height}`);
      const wraps = await page.$eval("#tape-line", (e) => getComputedStyle(e).whiteSpace);
      assert.equal(wraps, width < 640 ? "normal" : "nowrap");
    } finally {
      await page.setViewport({ width: 1200, height: 900 });
      await setSource("10 PRINT 1\n");
    }
  });
}

test("the Laser's screen drops the character before an ELSE stored without its colon, as its LIST does", kTestLimit,
  async () => {
    // docs/machine-facts.md: lintora's own mode stores ELSE as 95 alone; typed, it gets its colon.
    await setSource("10 IF A THEN PRINT 1 ELSE PRINT 2\n");
    await press("#convert");
    assert.equal(await machineViewOf(), "10 IFATHENPRINTELSEPRINT2\n");
    await setSource("10 IF A THEN PRINT 1 ELSE PRINT 2\n", { asTyped: true });
    await press("#convert");
    assert.equal(await machineViewOf(), "10 IF A THEN PRINT 1 ELSE PRINT 2\n");
    await setSource("10 PRINT 1\n");
  });

test("a .vz file that ends early: the error first, the listing marked as partial", kTestLimit, async () => {
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "g.bas"), examples("genie.bas"));
  assert.equal(cli("lintora", ["-t", "2", "-n", "G", "-o", "g.vz", "g.bas"], dir).status, 0);
  const whole = fs.readFileSync(path.join(dir, "g.vz"));
  fs.writeFileSync(path.join(dir, "cut.vz"), whole.subarray(0, whole.length - 20));
  const expected = cli("lintora-list", ["cut.vz"], dir);
  assert.notEqual(expected.status, 0);
  await (await page.$("#open-vz")).uploadFile(path.join(dir, "cut.vz"));
  await page.waitForFunction(() => !document.getElementById("listing-error").hidden);
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  // lintora-list's message stays its own; the page says it in its words.
  assert.match(expected.err.toString(), /^lintora-list: cut\.vz: file ends before the end link at offset \d+ \(line \d+\)\n$/);
  const [, offset, line] = expected.err.toString().match(/offset (\d+) \(line (\d+)\)/);
  assert.equal(await textOf("#listing-error"),
    `The file ends early: after line ${line} the program's end mark is missing.\n`, `offset ${offset}`);
  assert.equal(await textOf("#listing"), expected.out.toString());
  assert.equal(await page.$eval("#listing-drop", (e) => e.classList.contains("partial")), true);
  const errorFirst = await page.evaluate(() =>
    Boolean(document.getElementById("listing-error").compareDocumentPosition(document.getElementById("machine-view"))
      & Node.DOCUMENT_POSITION_FOLLOWING));
  assert.ok(errorFirst, "the error stands before the listing");
  assert.match(await page.$eval("#listing-drop h3 .partial-note", (e) => getComputedStyle(e).display), /inline/);
});

test("what the listings tell of a line is in the page's words", kTestLimit, async () => {
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "p.bas"), "10 PRINT A\n");
  assert.equal(cli("lintora", ["-o", "p.vz", "p.bas"], dir).status, 0);
  const vz = fs.readFileSync(path.join(dir, "p.vz"));
  // 10 PRINT A with a blank after PRINT, which no source text gives, and 20 RANDOM, where the Laser's LIST stops.
  const body = Buffer.from([0xf1, 0x7a, 10, 0, 0xb2, 0x20, 0x41, 0, 0xf7, 0x7a, 20, 0, 0x86, 0, 0, 0]);
  fs.writeFileSync(path.join(dir, "odd.vz"), Buffer.concat([vz.subarray(0, 24), body]));
  const said = cli("lintora-list", ["odd.vz"], dir).err.toString() + cli("lintora-list", ["-u", "odd.vz"], dir).err.toString();
  assert.match(said, /line 10: no source text converts back/);
  assert.match(said, /line 20: the Laser's LIST stops the line at RANDOM/);
  await setSource("10 END\n");
  await (await page.$("#open-vz")).uploadFile(path.join(dir, "odd.vz"));
  await page.waitForFunction(() => document.getElementById("listing").textContent.includes("PRINT"));
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  assert.equal(await textOf("#listing-messages"),
    "Line 10: no source text gives these bytes exactly (blanks outside strings, which the conversion drops); " +
    "the listing shows the closest.\n" +
    "Line 20: the Laser's LIST stops the line at RANDOM, a code its keyword table leaves blank; the machine shows " +
    "none of the rest.\n");
});

test("Convert is in view on a laptop's first screen, and text breaks between words", kTestLimit, async () => {
  const tab = await browser.newPage();
  tab.setDefaultTimeout(0);
  try {
    await tab.setViewport({ width: 1366, height: 768 });
    await tab.goto("file://" + pagePath);
    await tab.waitForFunction(() => window.lintoraReady === true);
    const [top, bottom, inner] = await tab.$eval("#convert", (e) => {
      const r = e.getBoundingClientRect();
      return [r.top, r.bottom, innerHeight];
    });
    assert.ok(top >= 0 && bottom <= inner, `Convert at ${top}-${bottom} of ${inner}`);
    for (const selector of ["#messages", "#tape-messages", "#summary", "#findings"]) {
      const style = await tab.$eval(selector, (e) => [getComputedStyle(e).wordBreak, getComputedStyle(e).overflowWrap]);
      assert.deepEqual(style, ["normal", "break-word"], selector);
    }
    assert.equal(await tab.$eval("#tape-line", (e) => getComputedStyle(e).whiteSpace), "nowrap");
  } finally {
    await tab.close();
  }
});

// Guards the Options box cut at a laptop's bottom, bare headings on the first
// view, Fix buttons too small for a finger, a tapped finding that scrolls the
// editor's top away, Apply fixes offered with nothing to fix, and a dark mode
// that ignores the system or recolours the machine's own screen.
for (const view of kViews) {
  const { width, height } = view;
  for (const scheme of ["light", "dark"]) {
    test(`the layout, ${scheme}: options whole, fingers' buttons, the editor's top in view: ${view.name}`,
      kTestLimit, async () => {
        const context = await browser.createBrowserContext();
        const tab = await context.newPage();
        tab.setDefaultTimeout(0);
        try {
          await tab.setViewport({ width, height });
          await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          await tab.goto("file://" + pagePath);
          await tab.waitForFunction(() => window.lintoraReady === true);
          // The first view: a word of what shows where the results will be, no headings over nothing.
          assert.equal(await tab.$eval(".results-empty", (e) => getComputedStyle(e).display !== "none"), true);
          assert.equal(await tab.$eval("#results-title", (e) => getComputedStyle(e).display), "none");
          // On a laptop the options are whole on the first screen, in labels mode too.
          if (width > 1000) {
            for (const labels of [false, true]) {
              await setSource("10 END\n", { labels, machine: view.machine }, tab);
              const bottom = await tab.$eval("fieldset", (e) => e.getBoundingClientRect().bottom);
              assert.ok(bottom <= height, `the options end at ${bottom} of ${height}`);
            }
          }
          // The colours follow the system's; the machine's screen keeps its own.
          const background = await tab.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
          assert.equal(background === "rgb(23, 25, 28)", scheme === "dark", background);
          const rems = Array.from({ length: 30 }, (_, i) => `${11 + i} REM\n`).join("");
          await setSource("10 ?1\n" + rems + "50 PRINT 2**3\n", { machine: view.machine }, tab);
          await press("#convert", tab);
          // Each machine's screen in its own colours, light or dark: the Laser's green, the Colour Genie's black.
          const screen = view.machine === "2" ? ["rgb(17, 17, 17)", "rgb(232, 232, 232)"] : ["rgb(31, 143, 31)", "rgb(6, 32, 6)"];
          assert.deepEqual(await tab.$eval("#machine-view", (e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).color]),
            screen);
          // Apply fixes is offered while something can be fixed, and not once nothing can.
          assert.equal(await tab.$eval("#fix", (e) => e.disabled), false);
          // Each Fix a finger's size on a phone.
          const heights = await tab.$$eval("#findings button.fix-one", (e) => e.map((b) => b.getBoundingClientRect().height));
          assert.ok(heights.length > 0 && heights.every((h) => h >= (width < 640 ? 44 : 0)), heights.join(","));
          // A finding tapped selects its place and keeps the editor's top in view.
          await tab.click('#findings li[data-kind="syntax"] a');
          const top = await tab.$eval("#editor", (e) => e.getBoundingClientRect().top);
          assert.ok(top >= 0 && top < height, `the editor's top at ${top}`);
          assert.equal(await tab.evaluate(() => window.lintora.selection()), "*");
          await setSource("10 PRINT 2**3\n", { machine: view.machine }, tab);
          await press("#check", tab);
          assert.equal(await tab.$eval("#fix", (e) => e.disabled), true, "nothing to fix");
          await tab.screenshot({ path: path.join(shots, `page-${scheme}-${width}-${view.machine}.png`), fullPage: true });
        } finally {
          await context.close();
        }
      });
  }
}

// Guards an example opened without its options (a Colour Genie example
// converted for the Laser), the lintora-run hint without the machine, a share
// link that loses the machine, an option or a byte, or that sends anything.
for (const view of kViews) {
  test(`the examples open from the page with their options; a link holds the program and opens it, nothing sent: ${view.name}`,
  kTestLimit, () => atSize(view, async () => {
    const dir = tempDir();
    // Each example as its own command line converts it.
    for (const [name, args] of [["hello.bas", []], ["guess.bas", ["-l", "-n", "GUESS"]], ["genie.bas", ["-t", "2", "-n", "G"]]]) {
      await setSource("10 END\n", { machine: view.machine });
      await page.select("#example", name);
      assert.equal(await editorText(), examples(name), name);
      await press("#convert");
      fs.writeFileSync(path.join(dir, name), examples(name));
      const vz = name.replace(".bas", ".vz");
      const tape = stemUpper(name);
      const made = cli("lintora", [...args.filter((w, i, all) => w !== "-n" && all[i - 1] !== "-n"), "-n", tape, "-o", vz, name], dir);
      assert.equal(made.status, 0, String(made.err));
      assert.deepEqual(await download("#get-vz"), fs.readFileSync(path.join(dir, vz)), name);
      // How to run it on the machine's ROM.
      const run = await textOf("#run-command");
      assert.match(run, new RegExp(`^lintora-run .*${name}$`));
      if (args.includes("-t")) assert.match(run, /-t 2/);
      else assert.doesNotMatch(run, /-t 2/, "a Laser example runs on the Laser, whatever the page was on");
      if (args.includes("-l")) assert.match(run, / -l /);
    }
    // Ctrl+Z gives back the text before the example.
    await page.click(".cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
    assert.equal(await editorText(), "10 END\n");

    // A link: the program (any bytes), the machine and the options in its fragment.
    const program = "10 PRINT \"\u00e9\"\n20 GOTO 10\n";
    await setSource(program, { machine: view.machine, labels: false, asTyped: true, name: "SHARED" });
    const link = await page.evaluate(() => window.lintora.shareLink());
    assert.ok(link.startsWith("file://" + pagePath + "#"), link);
    await inOwnTab(view, async (tab) => {
      const requests = [];
      tab.on("request", (r) => requests.push(r.url()));
      await tab.goto(link);
      await tab.waitForFunction(() => window.lintoraReady === true);
      assert.equal(await tab.evaluate(() => window.lintora.text()), program);
      assert.deepEqual(await tab.evaluate(() => [document.getElementById("machine").value,
        document.getElementById("as-typed").checked, document.getElementById("name").value]), [view.machine, true, "SHARED"]);
      assert.equal(await tab.evaluate(() => location.hash), "", "the fragment is taken off once opened");
      assert.deepEqual(requests.filter((u) => !u.startsWith("file://") && !u.startsWith("blob:") && !u.startsWith("data:")), []);
    });
    await setSource("10 PRINT 1\n", { machine: "1" });
  }));
}

// Guards a renumbering other than the command line's (for the machine chosen:
// the Colour Genie's own words name lines too), one that Ctrl+Z cannot undo in
// one step, and a refusal that changes the text.
for (const view of kViews) {
  test(`Renumber numbers the lines anew as lintora-renumber does, in one change Ctrl+Z undoes; a refusal leaves the text: ${view.name}`,
  kTestLimit, () => atSize(view, async () => {
    const dir = tempDir();
    const source = "5 GOTO 7\n7 IF A THEN 5 ELSE 9\n9 GOSUB 5:END\n";
    fs.writeFileSync(path.join(dir, "r.bas"), source);
    const expected = cli("lintora-renumber", ["-t", view.machine, "r.bas"], dir);
    assert.equal(expected.status, 0);
    await setSource(source, { machine: view.machine });
    await press("#renumber");
    assert.equal(await editorText(), expected.out.toString());
    assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "ok");
    await page.click(".cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
    assert.equal(await editorText(), source);
    const computed = "10 GOTO A*10\n20 END\n";
    fs.writeFileSync(path.join(dir, "c.bas"), computed);
    assert.notEqual(cli("lintora-renumber", ["c.bas"], dir).status, 0);
    await setSource(computed, { machine: view.machine });
    await press("#renumber");
    assert.equal(await editorText(), computed);
    assert.equal(await page.$eval("#convert-note", (e) => e.dataset.kind), "failed");
    assert.notEqual(await textOf("#messages"), "");
    await setSource("10 PRINT 1\n", { machine: "1" });
  }));
}

test("a finding's link selects its word when wider characters stand before it", kTestLimit, async () => {
  await setSource("10 PRINT \"\u00e9\u20ac\":?1:PRINTSCORE\n");
  await press("#check");
  // The 18th byte: é and € are 2 and 3 bytes.
  const links = await page.$$eval("#findings li", (e) => e.map((li) => `${li.dataset.line}:${li.dataset.column}`));
  const at = links.indexOf("1:18");
  assert.ok(at >= 0, links.join("\n"));
  await page.$$eval("#findings li a", (e, at) => e[at].click(), at);
  assert.equal(await page.evaluate(() => window.lintora.selection()), "?");
  // An error's message links to its line, from its column to the line's end.
  await setSource("10 PRINT\n20 PRINT\nX\n");
  await press("#convert");
  await page.click("#messages a");
  assert.equal(await page.evaluate(() => window.lintora.selection()), "X");
});

// Guards two kinds of line number side by side (the editor's where the BASIC
// line is meant, or both where they agree), a message told twice (once by the
// conversion, once by the checker), and the kinds' filter.
for (const view of kViews) {
  test(`the findings are one list by line, each with its BASIC line number and its Fix; the kinds filter it: ${view.name}`,
  kTestLimit, () => atSize(view, async () => {
    // The BASIC line alone where it is the editor's too; the editor's beside it where they differ.
    for (const [text, named] of [["1 ?1\n", "Line 1"], ["\n10 ?1\n", "Line 10 (text line 2)"]]) {
      await setSource(text, { machine: view.machine });
      await press("#check");
      assert.deepEqual(await page.$$eval("#findings li a", (e) => e.map((a) => a.textContent.replace(/: .*/, ""))), [named], text);
    }
    // As typed, a line again: told once, by the conversion or by the checker, never by both.
    await setSource("10 END\n20 PRINT 1\n10 STOP\n", { machine: view.machine, asTyped: true });
    await press("#convert");
    const told = (await textOf("#messages")) + (await page.$$eval("#findings li", (e) => e.map((li) => li.textContent).join("\n")));
    assert.equal(told.match(/Line 10 \(text line 3\)/g)?.length, 1, told);
    await setSource("@start:\n?1:DATA -1\nGOTO @start\n", { labels: true, start: "100", step: "10", machine: view.machine });
    await press("#check");
    const items = await page.$$eval("#findings li", (e) => e.map((li) => [li.dataset.kind, li.querySelector("a").textContent,
      li.querySelector("button.fix-one") !== null]));
    assert.deepEqual(items.map(([kind, text, fix]) => [kind, text.replace(/: .*/, ""), fix]),
      [["question", "Line 100 (text line 2)", true], ["data-sign", "Line 100 (text line 2)", false]]);
    const filters = await page.$$eval("#findings .kind-filters label", (e) => e.map((l) => l.textContent));
    assert.deepEqual(filters, [" A signed number in DATA (1)", " ? for PRINT (1)"]);
    await page.click('#findings .kind-filters label[data-kind="question"] input');
    assert.deepEqual(await page.$$eval("#findings li", (e) => e.map((li) => li.dataset.kind)), ["data-sign"]);
    assert.equal(await page.$$eval(".cm-lintRange-error", (e) => e.length), 1, "the marks follow the filter");
    await page.click('#findings .kind-filters label[data-kind="question"] input');
    assert.equal(await page.$$eval("#findings li", (e) => e.length), 2);
    await setSource("10 PRINT 1\n", { machine: "1" });
  }));
}

test("findings in the editor: marked, listed by kind, fixed one at a time or all, and undone", kTestLimit, async () => {
  const source = "10 ?\"A\":FORI=1TO3:NEXTI\n20 DATA HELLO WORLD\n30 TOP=1\n40 PRINT 2**3\n";
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, "program.bas"), source);
  const expected = cli("lintora-check", ["program.bas"], dir).err.toString();
  const fixed = cli("lintora-check", ["--fix", "program.bas"], dir).out.toString();
  await setSource(source);
  await press("#check");
  // Each finding is marked at its place in the editor.
  const findings = expected.split("\n").filter((l) => l.includes(": warning: ") || l.includes(": error: "));
  // An error, or a warning that says the machine stops there, is marked as an error.
  const errors = findingsOf(expected).filter(stopsOf);
  assert.ok(errors.length > 0, "PRINT 2**3 stops the machine");
  assert.equal(await page.$$eval(".cm-lintRange-warning", (e) => e.length), findings.length - errors.length);
  assert.equal(await page.$$eval(".cm-lintRange-error", (e) => e.length), errors.length);
  // The kinds as filters, with the count of each.
  const counts = {};
  for (const f of findings) counts[f.match(/\[([a-z-]+)\]$/)[1]] = (counts[f.match(/\[([a-z-]+)\]$/)[1]] || 0) + 1;
  const summaries = await page.$$eval("#findings .kind-filters label", (e) => e.map((s) => s.textContent));
  assert.deepEqual(summaries, Object.keys(counts).sort().map((k) => ` ${kindWords(k)} (${counts[k]})`));
  for (const k of Object.keys(counts)) assert.notEqual(kindWords(k), k, `${k}: in the page's words`);
  // A click goes to the spot.
  await page.click('#findings li[data-kind="question"] a');
  assert.equal(await page.evaluate(() => {
    const v = window.lintora.view();
    return v.state.doc.lineAt(v.state.selection.main.from).number + ":" + v.state.selection.main.from;
  }), "1:3");
  // Fix one: that line as --fix fixes it, the others as they were; checked again.
  await page.click('#findings li[data-kind="question"] button.fix-one');
  await page.waitForFunction(() => document.body.dataset.busy === "no");
  const lines = (await editorText()).split("\n");
  assert.equal(lines[0], fixed.split("\n")[0]);
  assert.equal(lines[1], source.split("\n")[1]);
  assert.equal(await page.$$eval('#findings li[data-kind="question"]', (e) => e.length), 0);
  // Apply fixes, and Ctrl+Z brings the text back.
  const before = await editorText();
  await press("#fix");
  assert.equal(await editorText(), fixed);
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("z");
  await page.keyboard.up("Control");
  assert.equal(await editorText(), before);
  // The text downloads as the program's .bas.
  await press("#fix");
  const saved = await page.evaluate(async () => {
    const link = document.getElementById("get-source");
    const stop = (event) => event.preventDefault();
    window.addEventListener("click", stop, true);
    link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    window.removeEventListener("click", stop, true);
    return [link.download, new TextDecoder().decode(await (await fetch(link.href)).arrayBuffer())];
  });
  assert.match(saved[0], /^[^/\\]+\.bas$/, "named after the program");
  assert.equal(saved[1], fixed);
});

test("the editor colours what the machine takes for keywords, numbers its lines, and finds", kTestLimit, async () => {
  // docs/machine-facts.md: typed in, the machine finds keywords anywhere, inside a run of letters too.
  await page.waitForSelector("body[data-keywords='yes']");
  await setSource("# lintora drops this line: PRINT\n10 FORI=1TO3:PRINTSCORE\n20 REM\n", { asTyped: true });
  const coloured = await page.$$eval(".cm-line .keyword", (e) => e.map((k) => k.textContent));
  assert.deepEqual(coloured, ["FOR", "TO", "PRINT", "OR", "REM"]);
  // A # line is the source's comment, which lintora drops: no keyword in it.
  const comments = await page.$$eval(".cm-line .source-comment", (e) => e.map((k) => k.textContent));
  assert.deepEqual(comments, ["# lintora drops this line: PRINT"]);
  // In lintora's own mode the keywords it codes: FORI stays letters, as it is stored.
  await setSource("10 FORI=1TO3:PRINTSCORE\n20 FOR I=1 TO 3\n");
  const own = await page.$$eval(".cm-line .keyword", (e) => e.map((k) => k.textContent));
  assert.deepEqual(own, ["TO", "FOR", "TO"]);
  // A numbered program's lines carry their BASIC numbers: the editor numbers them in labels mode only.
  assert.equal(await page.$$eval(".cm-lineNumbers", (e) => e.length), 0);
  await setSource("@top:\nGOTO @top\n", { labels: true });
  const numbers = await page.$$eval(".cm-lineNumbers .cm-gutterElement", (e) => e.map((g) => g.textContent));
  assert.ok(numbers.includes("1") && numbers.includes("2"), numbers.join(","));
  await page.click("#labels");
  assert.equal(await page.$$eval(".cm-lineNumbers", (e) => e.length), 0, "unticked, the numbers go");
  await setSource("10 FORI=1TO3:PRINTSCORE\n20 FOR I=1 TO 3\n");
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("f");
  await page.keyboard.up("Control");
  assert.equal(await page.$$eval(".cm-search", (e) => e.length), 1);
  await page.keyboard.press("Escape");
});

// What lintora-lsp says on hover at `line`, `character` of `text`, as plain text (its bold marks gone).
function serverHover(text, line, character) {
  const uri = "file:///p.bas";
  const messages = [
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { capabilities: {} } },
    { jsonrpc: "2.0", method: "textDocument/didOpen", params: { textDocument: { uri, languageId: "basic", version: 1, text } } },
    { jsonrpc: "2.0", id: 2, method: "textDocument/hover", params: { textDocument: { uri }, position: { line, character } } },
    { jsonrpc: "2.0", id: 3, method: "shutdown" },
    { jsonrpc: "2.0", method: "exit" },
  ];
  const input = Buffer.concat(messages.map((m) => {
    const body = Buffer.from(JSON.stringify(m));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  }));
  const said = spawnSync(path.join(bin, "lintora-lsp"), [], { input }).stdout.toString();
  const answer = said.split(/Content-Length: \d+\r\n\r\n/).filter((m) => m !== "").map((m) => JSON.parse(m))
    .find((m) => m.id === 2);
  return answer.result.contents.value.replace(/\*\*/g, "").replace(/\n\n/g, "\n");
}

// Guards help in words of the page's own (not the server's), the other
// machine's words, and notes of an address missing or of the other machine.
for (const size of kSizes) {
  test(`a keyword hovered tells what it does on each machine, in the language server's words: ${size.size}`, kTestLimit,
  () => atSize(size, async () => {
    await page.waitForSelector("body[data-keywords='yes']");
    const cases = [
      { machine: "1", text: "10 PRINT 1:SOUND 20,3\n", word: "PRINT", character: 4,
        says: "PRINT: code B2 on the Laser; its LIST shows PRINT.\nwrites values to the screen" },
      { machine: "1", text: "10 PRINT 1:SOUND 20,3\n", word: "SOUND", character: 13,
        says: "SOUND: code 9E on the Laser; its LIST shows SOUND.\nplays a note" },
      // The Colour Genie's SOUND is a keyword of its own, with other arguments.
      { machine: "2", text: "# lintora -t 2\n10 COLOUR 2:SOUND 7,63\n", word: "SOUND", character: 13,
        says: "SOUND: code FF 91 on the Colour Genie; its LIST shows SOUND.\nwrites a value to a register of the sound chip" },
      { machine: "2", text: "# lintora -t 2\n10 COLOUR 2:SOUND 7,63\n", word: "COLOUR", character: 4,
        says: "COLOUR: code FF 80 on the Colour Genie; its LIST shows COLOUR.\nthe colour of what is printed" },
      // After PEEK( and POKE, what the machine keeps at the address: each machine's own, from the library the
      // server reads too (a page with notes of its own, or none, would differ from the server's).
      { machine: "1", text: "10 A=PEEK(30885)\n", word: "PEEK", character: 6,
        says: "PEEK: code E5 on the Laser; its LIST shows PEEK.\nthe byte at a memory address\n" +
          "0x78A5: the pointer to the start of BASIC (low byte first)" },
      { machine: "2", text: "# lintora -t 2\n10 POKE 16526,48\n", word: "POKE", character: 4,
        says: "POKE: code B1 on the Colour Genie; its LIST shows POKE.\nwrites a byte to memory: POKE address,byte\n" +
          "0x408E: the address USR calls (low byte first)" },
    ];
    for (const c of cases) {
      await page.mouse.move(0, 0);
      await page.waitForFunction(() => document.querySelector(".keyword-help") === null);
      await setSource(c.text, { machine: c.machine });
      const words = await page.$$eval(".cm-line .keyword", (e) => e.map((k) => k.textContent));
      const keyword = (await page.$$(".cm-line .keyword"))[words.indexOf(c.word)];
      assert.ok(keyword, `${c.word} coloured on machine ${c.machine}: ${words.join(",")}`);
      await keyword.hover();
      await page.waitForSelector(".cm-tooltip .keyword-help");
      const shown = await page.$eval(".keyword-help", (e) => [...e.children].map((p) => p.textContent).join("\n"));
      const line = c.text.split("\n").findIndex((l) => l.includes(c.word));
      assert.equal(shown, serverHover(c.text, line, c.character), `${c.word} on machine ${c.machine}`);
      assert.ok(shown.startsWith(c.says), `${c.word} on machine ${c.machine}: ${shown}`);
    }
    // No word under the pointer, no help.
    await page.mouse.move(0, 0);
    await page.waitForFunction(() => document.querySelector(".keyword-help") === null);
  }));
}

test("the programs run off the page's thread, a big file opens and takes typing, object URLs do not pile up",
  kTestLimit, async () => {
    for (let i = 0; i < 5; ++i) {
      await setSource(examples("hello.bas"));
      await press("#convert");
    }
    assert.ok(await page.evaluate(() => window.lintora.liveUrls()) <= 6);
    // 50 MB of BASIC: lintora reads it all to refuse it, in the worker, while the page answers.
    const dir = tempDir();
    const line = "10 PRINT \"" + "X".repeat(60) + "\"\n";
    fs.writeFileSync(path.join(dir, "big.bas"), line.repeat(Math.ceil(50e6 / line.length)));
    await (await page.$("#open-source")).uploadFile(path.join(dir, "big.bas"));
    await page.waitForFunction((size) => window.lintora.text().length >= size, {}, 50e6);
    await page.waitForFunction(() => document.body.dataset.busy === "no");
    await page.click("#convert");
    assert.equal(await page.evaluate(() => document.body.dataset.busy), "yes", "the page answers while it converts");
    await page.waitForFunction(() => document.body.dataset.busy === "no");
    await page.click(".cm-content");
    await page.keyboard.type("Y");
    assert.equal(await page.evaluate(() => window.lintora.text().includes("Y")), true);
    await setSource("10 PRINT 1\n");
  });
