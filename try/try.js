// The DOS release on the emulator's DOSBox (emulators.js beside this page),
// with nothing fetched from outside this page's folder.
//
// Drive C: is a folder of the emulator's memory holding WM3000A3.EXE and
// WM3000A3.ZIP, new on every start. Drive Y: holds AFTER.COM, which the
// machine runs right after the installer and which records the screen and
// the folder the installer ended in (see after.s).
import { keyCode } from "./keys.js";

const $ = (id) => document.getElementById(id);
const canvas = $("screen");
const statusLine = $("status");

const conf = `[sdl]
autolock=false
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=fixed 50000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
@echo off
mount c drivec > NUL
mount y page > NUL
c:
WM3000A3.EXE
Y:\\AFTER.COM
`;

// What the installer left, once AFTER.COM has recorded it.
function parseAfter(bytes) {
  const text = (from, to) => {
    let s = "";
    for (let i = from; i < to && bytes[i] !== 0; i++) s += String.fromCharCode(bytes[i]);
    return s;
  };
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const dir = text(4000, 4067);
  const files = [];
  for (let at = 4067; at + 22 <= bytes.length; at += 22) {
    const time = word(at + 1), date = word(at + 3);
    files.push({
      name: text(at + 9, at + 22),
      size: (word(at + 5) + word(at + 7) * 65536),
      date: { year: 1980 + (date >> 9), month: (date >> 5) & 15, day: date & 31 },
      time: { hour: time >> 11, minute: (time >> 5) & 63, second: (time & 31) * 2 },
    });
  }
  return { screen: Array.from(bytes.slice(0, 4000)), dir, files };
}

const two = (n) => String(n).padStart(2, "0");

function showFiles(after) {
  const box = $("files");
  box.replaceChildren();
  const heading = document.createElement("h2");
  heading.style.fontSize = "17px";
  if (!after.files.some((f) => f.name === "WM.EXE")) {
    heading.textContent = `The installer has ended without an installation (it ended in ${after.dir}).`;
    box.append(heading);
    return;
  }
  heading.textContent = `The installation folder ${after.dir}: ${after.files.length} files`;
  const table = document.createElement("table");
  const row = (cells, tag) => {
    const tr = document.createElement("tr");
    for (const [text, cls] of cells) {
      const td = document.createElement(tag);
      td.textContent = text;
      if (cls) td.className = cls;
      tr.append(td);
    }
    table.append(tr);
  };
  row([["name"], ["size", "size"], ["DOS date"], ["time"]], "th");
  for (const f of after.files) {
    const d = f.date, t = f.time;
    row([[f.name], [f.size.toLocaleString("en"), "size"], [`${d.year}-${two(d.month)}-${two(d.day)}`],
         [`${two(t.hour)}:${two(t.minute)}:${two(t.second)}`]], "td");
  }
  // What DOS dates mean here, said beside them: the table shows what DOSBox keeps.
  const dates = document.createElement("p");
  dates.id = "dates";
  dates.textContent = "This page's drive C: is a folder in the emulator's memory, where DOSBox ignores " +
    "the date a program gives a file: the dates above are the time each file was written. " +
    "On a real disk every file of the release gets 18 February 1996, 08:30.";
  box.append(heading, table, dates);
}

// ---- The machine ---------------------------------------------------------------

let ci = null;        // the running machine
let generation = 0;   // which start the callbacks belong to
const held = new Set();

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function fitCanvas() {
  // The body's padding and the outline stay beside the screen.
  const scale = Math.max(1, Math.floor((document.documentElement.clientWidth - 40) / canvas.width));
  canvas.style.width = canvas.width * scale + "px";
  canvas.style.height = canvas.height * scale + "px";
}

function drawFrames(machine) {
  const g = canvas.getContext("2d");
  let image = null;
  machine.events().onFrameSize((w, h) => {
    canvas.width = w;
    canvas.height = h;
    image = null;
    fitCanvas();
  });
  machine.events().onFrame((rgb, rgba) => {
    if (machine !== ci) return;
    const w = machine.width(), h = machine.height();
    if (image === null || image.width !== w || image.height !== h) image = g.createImageData(w, h);
    const out = image.data;
    if (rgba) out.set(rgba);
    else if (rgb)
      for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
        out[o] = rgb[i];
        out[o + 1] = rgb[i + 1];
        out[o + 2] = rgb[i + 2];
        out[o + 3] = 255;
      }
    g.putImageData(image, 0, 0);
  });
}

// Waits for AFTER.COM's record; the folder tree is looked at only between
// the emulator's time slices, so a poll never sees a file being written.
async function watchForEnd(machine, mine) {
  while (mine === generation) {
    await new Promise((r) => setTimeout(r, 500));
    if (mine !== generation) return;
    const tree = await machine.fsTree();
    const page = (tree.nodes || []).find((n) => n.name === "page");
    if (!page || !(page.nodes || []).some((n) => n.name === "AFTER.BIN")) continue;
    const after = parseAfter(await machine.fsReadFile("page/AFTER.BIN"));
    if (mine !== generation) return;
    wmTry.after = after;
    statusLine.textContent = "The installer has ended; DOS goes on (type DOS commands if you like).";
    showFiles(after);
    return;
  }
}

async function start() {
  const mine = ++generation;
  wmTry.after = null;
  $("files").replaceChildren();
  statusLine.textContent = "Starting DOS…";
  const [release, archive, afterProgram] = await Promise.all(
    ["WM3000A3.EXE", "WM3000A3.ZIP", "AFTER.COM"].map(fetchBytes));
  const machine = await emulators.dosboxDirect([
    { dosboxConf: conf, jsdosConf: { version: "8" } },
    { path: "drivec/WM3000A3.EXE", contents: release },
    { path: "drivec/WM3000A3.ZIP", contents: archive },
    { path: "page/AFTER.COM", contents: afterProgram },
  ]);
  if (mine !== generation) {
    await machine.exit();
    return;
  }
  ci = machine;
  drawFrames(machine);
  statusLine.textContent = document.activeElement === canvas ? "Running." : "Running: click the screen to type.";
  watchForEnd(machine, mine);
}

async function restart() {
  const old = ci;
  ci = null;
  releaseHeld(old);
  generation++;
  if (old) await old.exit();
  await start();
  canvas.focus();
}

// ---- The keyboard: every key DOS knows, once the screen has the focus -----------

function releaseHeld(machine) {
  for (const code of held) machine?.sendKeyEvent(code, false);
  held.clear();
}

function onKey(event, pressed) {
  const code = keyCode(event.code);
  if (code === undefined || ci === null) return;
  event.preventDefault();
  if (!pressed && !held.has(code)) return;
  if (pressed) held.add(code);
  else held.delete(code);
  ci.sendKeyEvent(code, pressed);
}

canvas.addEventListener("keydown", (e) => onKey(e, true));
canvas.addEventListener("keyup", (e) => onKey(e, false));
canvas.addEventListener("blur", () => {
  releaseHeld(ci);
  if (ci) statusLine.textContent = "Click the screen to type.";
});
canvas.addEventListener("focus", () => {
  if (ci && wmTry.after === null) statusLine.textContent = "Running.";
});
canvas.addEventListener("mousedown", () => canvas.focus());
window.addEventListener("resize", fitCanvas);
$("restart").addEventListener("click", () => restart());
// The emulator runs in this page's thread: a fault of its own lands here.
const stopped = (what) => {
  if (ci) statusLine.textContent = `The emulator stopped (${what}): start again.`;
};
window.addEventListener("error", (e) => stopped(e.message));
window.addEventListener("unhandledrejection", (e) => stopped(String(e.reason)));

// ---- What the page offers a program driving it (its test) -----------------------

// The machine's 80 x 25 text page now: 4000 bytes of character and attribute.
// The module's memory dump copies the video memory into the PC's memory
// image (where the CPU never looks: its video pages are the VGA's), so a
// dump comes first every time.
function textPage() {
  const module = ci?.transport?.module;
  if (!module) return null;
  // The dump reads the registers through a 16-bit view that this build of
  // the module does not make itself.
  if (module.HEAPU16?.buffer !== module.HEAPU8.buffer) module.HEAPU16 = new Uint16Array(module.HEAPU8.buffer);
  module._dumpMemory(0);
  const at = module.memoryContents.memBase + 0xb8000;
  return Array.from(module.HEAPU8.subarray(at, at + 4000));
}

// A file of drive C: ("C:\WENDMOOR\WM.EXE") as the machine holds it.
async function readDosFile(dosPath) {
  const rest = dosPath.replace(/^C:\\/i, "").split("\\").join("/");
  return Array.from(await ci.fsReadFile("drivec/" + rest));
}

// The names in the root of drive C:.
async function driveCNames() {
  const tree = await ci.fsTree();
  const drive = (tree.nodes || []).find((n) => n.name === "drivec");
  return (drive?.nodes || []).map((n) => n.name).sort();
}

const wmTry = { after: null, textPage, readDosFile, driveCNames };
window.wmTry = wmTry;

if (location.protocol === "file:") {
  statusLine.textContent = "Not started: this page must be served.";
} else {
  fitCanvas();
  start().catch((e) => {
    statusLine.textContent = "DOS could not start: " + e.message;
  });
}
