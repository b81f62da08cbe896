// One run of the model, off the page's thread: the page stays responsive and ends the run at
// once by ending this worker. Frames of the surface and the counters go to the page as the run
// draws them; the CSV and the summary at the end.
'use strict';
importScripts('text.js', 'zantrel.js');

// Called by the module while it runs: the surface's pixels (copied, since the module's memory
// stays here) and the counters.
self.zantrelShowFrame = (pixels, round, iteration, final) => {
  const copy = pixels.slice();
  postMessage({ type: 'frame', pixels: copy.buffer, round, iteration, final }, [copy.buffer]);
};

const ready = createZantrel();
ready.then(() => postMessage({ type: 'ready' }));

onmessage = async (event) => {
  const zantrel = await ready;
  const { pairs, seed } = event.data;
  try {
    const result = zantrel.run(pairs, seed, true, 40);
    postMessage({ type: 'done', csv: result.csv, summary: result.summary, drawn: result.drawn });
  } catch (error) {
    postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
  }
};
