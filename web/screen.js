// The machine's own screen, drawn from the listing that lintora-list -u
// --codes gives: the Laser's 32 green columns, with inverse characters in
// reverse and block cells as four quarters in their colours; the Colour
// Genie's 40, where a code its character set draws otherwise is a marked cell
// that shows the code on hover. Lines wrap where the machine's LIST wraps them.

// The Laser's block colours by bits 4 to 6 of the code (the video chip's
// semigraphics colours); 0 is the green of the screen.
const kBlockColours = ["#1f8f1f", "#e6e62e", "#2e2ee6", "#e62e2e", "#e6d8b0", "#2ee6e6", "#e62ee6", "#e6962e"];

export const kScreenWidth = { 1: 32, 2: 40 };

const kLaserOwn = { "^": "\u2191", "_": "\u2190" };
const kGenieOwn = { "[": "\u2191" };

// The cells of a listed line: a character, {c} an inverse character, {XX} a code.
export function cellsOf(text) {
  const cells = [];
  for (let i = 0; i < text.length;) {
    const stand = text.slice(i).match(/^\{([0-9A-F]{2}|[^{}])\}/);
    if (stand) {
      const code = stand[1].length === 2 ? parseInt(stand[1], 16) : -1;
      // A printable character by its code ({7B}, the literal brace) is that character.
      if (code >= 0x20 && code < 0x7f) {
        cells.push({ ch: String.fromCharCode(code) });
      } else {
        cells.push(code >= 0 ? { code } : { ch: stand[1], inverse: true });
      }
      i += stand[0].length;
      continue;
    }
    const ch = String.fromCodePoint(text.codePointAt(i));
    cells.push({ ch });
    i += ch.length;
  }
  return cells;
}

// The character an inverse code of the Laser shows, in the order of its video chip.
function inverseCharacter(code) {
  const low = code & 0x3f;
  if (low === 0x1e) return "\u2191";
  if (low === 0x1f) return "\u2190";
  return String.fromCharCode(low < 0x20 ? low | 0x40 : low);
}

function hex(code) {
  return "0x" + code.toString(16).toUpperCase().padStart(2, "0");
}

function cellElement(cell, machine) {
  const span = document.createElement("span");
  span.className = "cell";
  if (cell.code === undefined) {
    // The machine's own characters where ASCII has others (docs/machine-facts.md, the screens):
    // the Laser's video chip draws ^ and _ as the up and left arrows, and the Colour Genie's
    // character set draws 5B, which its up-arrow key types, as the up arrow.
    const own = (machine === "2" ? kGenieOwn : kLaserOwn)[cell.ch];
    span.textContent = own || cell.ch;
    if (own) span.dataset.code = hex(cell.ch.charCodeAt(0));
    if (cell.inverse) span.classList.add("inverse");
    return span;
  }
  const code = cell.code;
  if (machine === "1" && code >= 0x80 && code < 0xc0) {
    // A block cell: bit 3 the top left quarter, 2 top right, 1 bottom left, 0 bottom right.
    span.classList.add("block");
    span.dataset.code = hex(code);
    const colour = kBlockColours[(code >> 4) & 7];
    for (const bit of [8, 4, 2, 1]) {
      const quarter = document.createElement("i");
      quarter.style.background = code & bit ? colour : "#000";
      span.append(quarter);
    }
    return span;
  }
  if (machine === "1" && code >= 0xc0) {
    span.classList.add("inverse");
    span.textContent = inverseCharacter(code);
    span.dataset.code = hex(code);
    return span;
  }
  // A code this page cannot draw as the machine does: marked, with its code on hover.
  span.classList.add("code");
  span.textContent = "\u00b7";
  span.title = hex(code);
  span.dataset.code = hex(code);
  return span;
}

// Draws the listing on `element` as the machine's screen shows it.
export function drawScreen(element, listing, machine) {
  const width = kScreenWidth[machine] || 32;
  element.textContent = "";
  element.className = "screen " + (machine === "2" ? "genie" : "laser");
  element.dataset.text = listing;
  element.style.setProperty("--columns", width);
  const fragment = document.createDocumentFragment();
  for (const line of listing.split("\n")) {
    if (line === "") continue;
    const cells = cellsOf(line);
    for (let at = 0; at < cells.length || at === 0; at += width) {
      const row = document.createElement("div");
      row.className = "row";
      for (const cell of cells.slice(at, at + width)) row.append(cellElement(cell, machine));
      fragment.append(row);
    }
  }
  element.append(fragment);
}
