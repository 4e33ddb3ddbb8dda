// Runs one job on the DOSBox-X machine of the pinned "emulators" package,
// headless, and writes what the job asks for back into its folder.
//
//   node run_dosbox_x.js EMULATORS_DIR JOB_DIR [dosbox-x|dosbox]
//
// The machine is DOSBox-X unless "dosbox" asks for the package's DOSBox,
// the one of the page of make try.
//
// JOB_DIR/dosbox.conf is the machine's configuration; every other file of
// JOB_DIR/c (subfolders included) is put on the emulator's drive C:. The
// configuration's autoexec ends by echoing WM-HARNESS-DONE on the console;
// the job then copies every file of drive C: to JOB_DIR/out (same paths).
// The emulator's file system is not looked at before that: it is not safe
// to read while DOS works on it.
//
// JOB_DIR/keys, when present, holds key steps typed on the emulated
// keyboard, one a line: "PIXELS CODE CODE ..." or "@TEXT CODE ...", which
// waits until the console has shown TEXT (no spaces). A PIXELS step waits until the
// screen has changed in more than PIXELS pixels from one frame to the next
// since the step before was typed (a new screen drawn), then until it has
// stood still for a while (the program waits for a key; a blinking cursor
// does not count), then presses and releases each code in turn; "+CODE"
// holds CODE down over the code after it (a shifted key). "~MS CODE ..."
// waits MS milliseconds after the step before (keys typed while the
// program works, the screen all but still).
"use strict";
const fs = require("fs");
const path = require("path");

const [emulatorsDir, jobDir, machine = "dosbox-x"] = process.argv.slice(2);
require(path.join(emulatorsDir, "dist", "emulators.js"));
const emulators = globalThis.emulators;
emulators.pathPrefix = path.join(emulatorsDir, "dist") + "/";

const kTimeoutMs = 60000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function filesUnder(root, rel = "") {
  const out = [];
  for (const name of fs.readdirSync(path.join(root, rel))) {
    const sub = rel ? rel + "/" + name : name;
    if (fs.statSync(path.join(root, sub)).isDirectory()) out.push(...filesUnder(root, sub));
    else out.push({ path: sub, contents: new Uint8Array(fs.readFileSync(path.join(root, sub))) });
  }
  return out;
}

// The screen as frames show it: how many pixels the last frames changed.
class Screen {
  constructor(ci) {
    this.bigChangeAt = 0;   // when a frame last changed more than kStill pixels
    this.largest = 0;       // the largest change since reset()
    let previous = null;
    ci.events().onFrame((rgb, rgba) => {
      const frame = rgb || rgba;
      if (!frame) return;
      const step = rgb ? 3 : 4;
      let changed = 0;
      if (previous && previous.length === frame.length)
        for (let i = 0; i < frame.length; i += step)
          if (frame[i] !== previous[i] || frame[i + 1] !== previous[i + 1] || frame[i + 2] !== previous[i + 2]) changed++;
      previous = Uint8Array.from(frame);
      if (changed > this.largest) this.largest = changed;
      if (changed > kStill) this.bigChangeAt = Date.now();
    });
  }
  reset() { this.largest = 0; }
}
const kStill = 1000;      // pixels: a cursor blink or one typed character is less
const kSettledMs = 800;

async function typeKeys(ci, screen, text) {
  for (const line of text.split("\n")) {
    const words = line.trim().split(/\s+/).filter(Boolean);
    if (words.length === 0) continue;
    if (words[0].startsWith("@")) {
      // "@TEXT": until the console has shown TEXT, then a while more.
      while (!log.join("").includes(words[0].slice(1))) await sleep(50);
      await sleep(kSettledMs);
    } else if (words[0].startsWith("~")) {
      await sleep(Number(words[0].slice(1)));
    } else {
      const pixels = Number(words[0]);
      while (screen.largest <= pixels || Date.now() - screen.bigChangeAt < kSettledMs) await sleep(50);
    }
    screen.reset();
    let held = null;
    for (const word of words.slice(1)) {
      const code = Number(word.replace("+", ""));
      if (word.startsWith("+")) {
        ci.sendKeyEvent(code, true);
        held = code;
        await sleep(60);
        continue;
      }
      ci.sendKeyEvent(code, true);
      await sleep(60);
      ci.sendKeyEvent(code, false);
      await sleep(60);
      if (held !== null) {
        ci.sendKeyEvent(held, false);
        held = null;
        await sleep(60);
      }
    }
  }
}

const log = [];
const writeLog = () => fs.writeFileSync(path.join(jobDir, "log"), log.join("\n"));
const fail = (e) => {
  writeLog();
  console.error(String((e && e.stack) || e).slice(0, 2000));
  process.exit(1);
};
process.on("uncaughtException", fail);
process.on("unhandledRejection", fail);

(async () => {
  const conf = fs.readFileSync(path.join(jobDir, "dosbox.conf"), "utf8");
  const boot = (init) => (machine === "dosbox" ? emulators.dosboxNode(init) : emulators.dosboxXNode(init));
  const ci = await boot([{ dosboxConf: conf, jsdosConf: { version: "8" } }, ...filesUnder(path.join(jobDir, "c"))]);
  let done = false;
  ci.events().onStdout((m) => {
    log.push(m);
    if (m.includes("WM-HARNESS-DONE")) done = true;
  });
  const keysFile = path.join(jobDir, "keys");
  const screen = new Screen(ci);
  const typing = fs.existsSync(keysFile) ? typeKeys(ci, screen, fs.readFileSync(keysFile, "utf8")) : null;
  const start = Date.now();
  while (!done) {
    if (Date.now() - start > kTimeoutMs) {
      writeLog();
      console.error("the DOS machine did not finish within " + kTimeoutMs + " ms");
      process.exit(1);
    }
    await sleep(100);
  }
  if (typing) await typing;
  const fetch = async (node, rel) => {
    for (const child of node.nodes || []) {
      const sub = rel ? rel + "/" + child.name : child.name;
      if (child.nodes) {
        if (sub !== ".jsdos") await fetch(child, sub);
        continue;
      }
      const out = path.join(jobDir, "out", sub);
      fs.mkdirSync(path.dirname(out), { recursive: true });
      fs.writeFileSync(out, await ci.fsReadFile(sub));
    }
  };
  await fetch(await ci.fsTree(), "");
  writeLog();
  await ci.exit();
  process.exit(0);
})().catch(fail);
