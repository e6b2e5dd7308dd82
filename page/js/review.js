// Review list of step 3 (placeholder until the review module lands).
export function initReview() {}
