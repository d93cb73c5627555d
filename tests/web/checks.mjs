// What the browser tests share: a line a check ("ok" or "FAIL"), and the end
// of a test, its count of failures and its exit status.
export function checker() {
  let failures = 0;
  const check = (ok, what, detail = "") => {
    console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
    if (!ok) failures++;
    return ok;
  };
  // Runs body, then cleanup whatever happened, then exits: 0 when every
  // check passed.
  const run = async (body, cleanup) => {
    try {
      await body();
    } catch (e) {
      check(false, "the test ran to its end", e.stack || String(e));
    } finally {
      await cleanup();
    }
    console.log(failures ? `${failures} checks failed` : "all checks passed");
    process.exit(failures ? 1 : 0);
  };
  return { check, run };
}
