// Drives the page of build/try in headless Chromium: serves the folder on
// 127.0.0.1 as make try does (scripts/try.sh), opens the page,
// types keys as keyboard events and writes back what the page showed.
//
//   node try_page.js NODE_MODULES TRY_DIR JOB_DIR SHOTS_PREFIX
//
// JOB_DIR/steps has one line a screen: "NAME KEY ...". For each, the driver
// waits until the machine's text page is JOB_DIR/NAME.bin (4000 bytes), or
// for at most kScreenMs, writes the text page it last read to
// JOB_DIR/out/NAME.bin, and then types the keys: KeyboardEvent codes,
// "Shift+CODE" or "Control+CODE" for a key typed with the modifier held. The step named "final"
// instead waits for the page's record of the installer's end and takes its
// screen. Then the driver reads every file of the installation folder into
// out/files, the folder's DOS path into out/ended-in, the heading the page
// shows for it into out/files-heading, its table into out/listing
// ("NAME SIZE DATE TIME" lines) and what it says of the dates into
// out/files-note, and waits for the text in JOB_DIR/demo, when it is not
// empty, on the screen (out/demo.bin: the text page then). It presses the page's button
// to start again, waits for the first step's screen once more
// (out/again.bin) and lists the root of the new drive C: (out/again-c).
// Before that it notes the screen's canvas ("WIDTH HEIGHT SHOWN_WIDTH
// SHOWN_HEIGHT RENDERING", out/canvas) and fetches what each download link
// of the page gives (out/links/HREF).
// Last it opens the page as a file:// page and keeps what the page says
// (out/file-page). out/requests lists each request that went anywhere but
// the page's own server or its folder (such a request is refused),
// out/timing the milliseconds from opening the page to the first screen and
// to the installer's end, and when it was opened (milliseconds since 1970).
// Screenshots: SHOTS_PREFIX-NAME.png (the whole page) for the steps named
// in JOB_DIR/shots, and for "demo" there once the demo's text is on the
// screen.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");

const [modules, tryDir, jobDir, shotsPrefix] = process.argv.slice(2);
const puppeteer = require(path.join(modules, "puppeteer-core"));

const kScreenMs = 60000;
const kKeyMs = 40;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const out = (name) => path.join(jobDir, "out", name);
const log = [];

// The folder served as make try serves it (scripts/try.sh); resolves to
// the URL it prints.
function serve() {
  const server = spawn(path.join(__dirname, "..", "..", "scripts", "try.sh"), [tryDir],
                       { stdio: ["ignore", "pipe", "pipe"] });
  const origin = new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+)\//.exec(text);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error("the server ended with " + code + ": " + text)));
  });
  server.stderr.on("data", (d) => log.push(String(d).trim()));
  return { server, origin };
}

function chromiumArgs(userDataDir) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + userDataDir,
                "--window-size=1360,1000"];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

const sameScreen = (a, b) => a != null && a.length === b.length && a.every((v, i) => v === b[i]);

// Calls read until done(value) or for at most kScreenMs; the last value.
async function waitFor(read, done) {
  const deadline = Date.now() + kScreenMs;
  let value = await read();
  while (!done(value) && Date.now() < deadline) {
    await sleep(50);
    value = await read();
  }
  return value;
}

async function main() {
  fs.mkdirSync(out("files"), { recursive: true });
  const steps = fs.readFileSync(path.join(jobDir, "steps"), "utf8").split("\n").map((l) => l.trim().split(/\s+/))
    .filter((w) => w[0]);
  const shots = fs.readFileSync(path.join(jobDir, "shots"), "utf8").split(/\s+/).filter(Boolean);
  const demoText = fs.readFileSync(path.join(jobDir, "demo"), "latin1");

  const served = serve();
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "wmtry-chromium."));
  let browser = null;
  try {
    const origin = await served.origin;
    browser = await puppeteer.launch({ executablePath: process.env.WM_CHROMIUM || "/usr/bin/chromium",
                                       headless: false, pipe: true, args: chromiumArgs(userDataDir),
                                       defaultViewport: { width: 1360, height: 980 } });
    const page = await browser.newPage();
    const outside = [];
    const folderUrl = "file://" + path.resolve(tryDir) + "/";
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const url = request.url();
      const own = url.startsWith(origin + "/") || url.startsWith(folderUrl);
      if (own || url.startsWith("data:") || url.startsWith("blob:")) return request.continue();
      outside.push(url);
      return request.abort();
    });
    page.on("console", (m) => log.push("console: " + m.text()));
    page.on("pageerror", (e) => log.push("page error: " + e.message));

    const textPage = () => page.evaluate(() => window.wmTry && window.wmTry.textPage());
    const opened = Date.now();
    const timing = {};
    await page.goto(origin + "/index.html");
    await page.focus("#screen");

    for (const [name, ...keys] of steps) {
      let seen;
      if (name === "final") {
        seen = await waitFor(() => page.evaluate(() => window.wmTry.after && window.wmTry.after.screen), Boolean);
      } else {
        const wanted = [...fs.readFileSync(path.join(jobDir, name + ".bin"))];
        seen = await waitFor(textPage, (s) => sameScreen(s, wanted));
      }
      if (timing.firstScreenMs === undefined) timing.firstScreenMs = Date.now() - opened;
      fs.writeFileSync(out(name + ".bin"), Buffer.from(seen || []));
      if (shots.includes(name)) await page.screenshot({ path: shotsPrefix + "-" + name + ".png", fullPage: true });
      // The screen stands; let the installer reach its wait for a key.
      await sleep(300);
      for (const key of keys) {
        const [modifier, code] = key.includes("+") ? key.split("+") : [null, key];
        if (modifier) await page.keyboard.down(modifier);
        await page.keyboard.press(code, { delay: kKeyMs });
        if (modifier) await page.keyboard.up(modifier);
        await sleep(kKeyMs);
      }
    }

    timing.endMs = Date.now() - opened;
    timing.openedAt = opened;
    const after = await page.evaluate(() => window.wmTry.after && { dir: window.wmTry.after.dir,
                                                                   files: window.wmTry.after.files });
    if (after) {
      for (const f of after.files) {
        const bytes = await page.evaluate((p) => window.wmTry.readDosFile(p), after.dir + "\\" + f.name);
        fs.writeFileSync(path.join(out("files"), f.name), Buffer.from(bytes));
      }
      const rows = await page.$$eval("#files tr", (trs) => trs.slice(1).map((tr) => tr.innerText.split("\t").join(" ")));
      fs.writeFileSync(out("listing"), rows.map((r) => r + "\n").join(""));
      fs.writeFileSync(out("ended-in"), after.dir);
      fs.writeFileSync(out("files-heading"), await page.$eval("#files h2", (h) => h.innerText));
      const note = await page.$("#files #dates");
      fs.writeFileSync(out("files-note"), note ? await note.evaluate((p) => p.innerText) : "");
    }

    const screenText = (s) => String.fromCharCode(...s.filter((_, i) => i % 2 === 0));
    const screen = await waitFor(textPage, (s) => !demoText || (s != null && screenText(s).includes(demoText)));
    fs.writeFileSync(out("demo.bin"), Buffer.from(screen || []));
    if (shots.includes("demo")) await page.screenshot({ path: shotsPrefix + "-demo.png", fullPage: true });

    // The screen's scale, and the release as the page's links give it.
    fs.writeFileSync(out("canvas"), await page.$eval("#screen", (c) =>
      [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height,
       getComputedStyle(c).imageRendering].join(" ")));
    fs.mkdirSync(out("links"));
    const links = await page.$$eval("a[download]", (as) => as.map((a) => a.getAttribute("href")));
    for (const href of links) {
      const bytes = await page.evaluate(async (h) => Array.from(new Uint8Array(await (await fetch(h)).arrayBuffer())), href);
      fs.writeFileSync(path.join(out("links"), href), Buffer.from(bytes));
    }

    await page.click("#restart");
    const first = [...fs.readFileSync(path.join(jobDir, steps[0][0] + ".bin"))];
    const seen = await waitFor(textPage, (s) => sameScreen(s, first));
    fs.writeFileSync(out("again.bin"), Buffer.from(seen || []));
    fs.writeFileSync(out("again-c"), (await page.evaluate(() => window.wmTry.driveCNames())).join("\n"));

    await page.goto(folderUrl + "index.html");
    fs.writeFileSync(out("file-page"), await page.$eval("body", (e) => e.innerText));
    fs.writeFileSync(out("requests"), outside.join("\n"));
    fs.writeFileSync(out("timing"), JSON.stringify(timing));
  } finally {
    fs.writeFileSync(out("log"), log.join("\n"));
    if (browser) await browser.close();
    served.server.kill();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => {
  fs.writeFileSync(out("log"), log.join("\n"));
  console.error(String((e && e.stack) || e).slice(0, 2000));
  process.exit(1);
});
