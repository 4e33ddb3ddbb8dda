// The browser's physical keys (KeyboardEvent.code) as the emulator numbers
// them. Physical keys, not characters: DOS has its own US layout, and Shift
// goes to DOS as a key of its own, as on a PC keyboard. Tab, which the
// installer has no use for, stays the browser's: it leaves the screen.
const named = {
  Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
  BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
  Escape: 256, Enter: 257, Backspace: 259, Insert: 260, Delete: 261,
  ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, PageUp: 266, PageDown: 267,
  Home: 268, End: 269, CapsLock: 280, NumpadEnter: 335,
  ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
};

// The emulator's code of a key, or undefined for a key DOS has no use for.
export function keyCode(code) {
  if (code in named) return named[code];
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  m = /^F([1-9]|1[0-2])$/.exec(code);
  if (m) return 289 + Number(m[1]);
  return undefined;
}
