// The run's pace on the page: the speed control's steps from a round a second on the left to as
// fast as it goes on the right, a pace a class follows to begin with (a round a second, a whole
// round at a time, where motion is to be reduced), and the keys the buttons show.
'use strict';
// eslint-disable-next-line no-unused-vars
const zantrelPace = (() => {
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  // A round's duration at each step, slowest first; 0 is as fast as it goes.
  const speeds = [
    [1000, '1 round a second'], [500, '2 rounds a second'], [1000 / 3, '3 rounds a second'],
    [200, '5 rounds a second'], [100, '10 rounds a second'], [1000 / 30, '30 rounds a second'],
    [0, 'as fast as it goes'],
  ];
  const fastest = speeds.length - 1;

  return {
    defaultStep: () => (reducedMotion.matches ? 0 : 2),
    // The pace the worker plays at: a round's duration, and whether a whole round at a time.
    of: (control) => ({ roundMs: speeds[Number(control.value)][0], wholeRounds: reducedMotion.matches }),
    show(control, words) {
      const text = speeds[Number(control.value)][1];
      words.value = text;
      control.setAttribute('aria-valuetext', text);
    },
    // One step: 1 faster, -1 slower.
    change(control, by) {
      control.value = String(Math.min(fastest, Math.max(0, Number(control.value) + by)));
      control.dispatchEvent(new Event('input'));
    },
    // The keys, none while a field has the typing focus (Escape always).
    keys(acts) {
      document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape') {
          acts.Escape();
          return;
        }
        const target = event.target;
        const typing = target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
          (target instanceof HTMLInputElement && !['radio', 'checkbox', 'range', 'button'].includes(target.type));
        if (typing || event.ctrlKey || event.metaKey || event.altKey) return;
        const act = acts[event.key.toLowerCase()];
        if (act) {
          event.preventDefault();
          act();
        }
      });
    },
  };
})();
