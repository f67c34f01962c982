// The machine's screen drawn from a listing: which text is a stand-in.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cellsOf } from "../../web/screen.js";

test("a literal brace, listed as its code, is a brace, and no text reads as a stand-in", () => {
  // lintora-list -u --codes of PRINT "{A}{41}" and of PRINT "<inverse A>".
  assert.deepEqual(cellsOf('"{7B}A}{7B}41}"').map((c) => c.ch ?? c.code), ['"', "{", "A", "}", "{", "4", "1", "}", '"']);
  assert.deepEqual(cellsOf("{A}{C1}"), [{ ch: "A", inverse: true }, { code: 0xc1 }]);
});
