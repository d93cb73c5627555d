// Scripts the browser tests run in a page before its own
// (context.addInitScript(fn, arg)). Each is self-contained: Playwright sends
// the function's source to the page, not its closure.

// Records on window[name] the time (performance.now()) at which the first
// frame shows: the page hides its "Loading" line then.
export function recordFirstFrame(name) {
  new MutationObserver((_, observer) => {
    const status = document.getElementById("status");
    if (status && status.style.display === "none") {
      window[name] = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
}

// Records on window[name] the main thread's long tasks ({start, duration}
// in ms, as Chromium's timeline reports them: every task of 50 ms or more),
// from the page's start on.
export function recordLongTasks(name) {
  window[name] = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window[name].push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: true });
}

// Headless Chromium lets audio start without a gesture, whatever its autoplay
// flags: the page's AudioContext is made to start suspended, as a phone's
// does until the player touches the page. window.__audioContextAt: when the
// page made it.
export function suspendedAudio() {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.suspend();
      window.__audioContextAt = performance.now();
    }
  };
}
