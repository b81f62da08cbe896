// "What happened", in words: where the run stopped and which of its rules ended it, where a run
// paused or ended by hand stands, the counts of each group, the seed and the settings that
// differ from the scenario's; and, where a stop rule ended the run early, how to let it run on.
'use strict';
// eslint-disable-next-line no-unused-vars
const zantrelHappened = {
  // The summary's lines ("name: value") by name.
  lines(summary) {
    return Object.fromEntries(summary.trim().split('\n').map((line) => {
      const colon = line.indexOf(': ');
      return [line.slice(0, colon), line.slice(colon + 2)];
    }));
  },

  // `how`: 'done' (a stop rule or the round limit ended it), 'ended' (End) or 'paused'.
  words(zantrel, run, summary, how, { round, iteration }) {
    const lines = this.lines(summary);
    const rounds = lines['rounds run'];
    const plural = (n, noun) => `${n} ${noun}${n === '1' ? '' : 's'}`;
    let stopped;
    let runOn = '';
    if (how === 'done') {
      const rule = lines['stopped by'];
      const words = zantrel.stopWords(run.pairs, rule);
      stopped = `The run stopped at round ${rounds} because ${words} (stop rule: ${rule}).`;
      const limit = run.pairs.find(([name]) => name === 'rounds')[1];
      if (!rule.split('+').includes('round-limit')) {
        stopped += ` To let it run on, choose "Run all rounds" under Settings.`;
        runOn = `Run it again to round ${limit} (same seed)`;
      }
    } else if (how === 'ended') {
      stopped = `You ended the run at round ${round}, iteration ${iteration}: ${plural(rounds, 'round')} complete, which the saved CSV holds.`;
    } else {
      stopped = `Paused after ${plural(rounds, 'round')} (round ${round}, iteration ${iteration}).`;
    }
    return {
      stopped,
      counts: `${how === 'done' ? 'Final' : 'Counts now'}: ${lines['final group counts']}.`,
      run: `Scenario ${lines.scenario}, seed ${run.seed}; ` +
        (lines.settings ? `changed settings: ${lines.settings}.` : 'every setting at its default.'),
      runOn,
    };
  },
};
