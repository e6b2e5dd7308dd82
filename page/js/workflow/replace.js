// The question asked before new work replaces the current one (files opened from outside, a drop, a
// folder, a history record, starting over). The keeper of unexported work provides it; without one,
// nothing is at stake and the new work goes ahead.

let question = null;

// fn() resolves with whether the replacing may go ahead (the user's answer already acted upon), or
// null when no unexported work is at stake.
export function KV_setReplaceQuestion(fn) {
  question = typeof fn === 'function' ? fn : null;
}

// Whether the current work may be replaced now; asks when unexported work is at stake. With nothing
// at stake, otherwise() answers (an action's own confirmation), or the answer is yes.
export async function KV_confirmReplace({ otherwise = null } = {}) {
  try {
    const answer = question ? await question() : null;
    if (answer === null || answer === undefined) return otherwise ? !!(await otherwise()) : true;
    return !!answer;
  } catch (_) {
    // Unsure: nothing is replaced.
    return false;
  }
}
