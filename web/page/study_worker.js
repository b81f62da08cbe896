// Runs of "Many runs", one at a time as the page hands them out, each by its position in the
// study's order: it comes back as the bytes of its outcome, which the page's study takes in its
// own order. The worker's study is made from the same request as the page's.
'use strict';
importScripts('zantrel.js');

const ready = createZantrel();
let study = null;

onmessage = async (event) => {
  const zantrel = await ready;
  const data = event.data;
  try {
    if (data.init) {
      const { pairs, vary, runs, seed } = data.init;
      study = new zantrel.PageStudy(pairs, vary, runs, seed);
      return;
    }
    const bytes = study.outcome(data.position);
    postMessage({ type: 'outcome', position: data.position, bytes: bytes.buffer }, [bytes.buffer]);
  } catch (error) {
    postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
  }
};
