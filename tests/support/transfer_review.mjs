// The send form shows the transfer for review before the wallet signs it;
// these answer that review as the person would.
const REVIEW = '.dialog-modal:has(h3:text-is("Review Transfer"))';

// Answers the review now showing, or about to: 'Send' or 'Cancel'. Answers
// what it read: the review's lines by their labels.
export async function answerTransferReview(page, answer = 'Send') {
  const review = page.locator(REVIEW);
  await review.waitFor({ timeout: 15000 });
  const lines = await review.locator('dl.dialog-details').evaluate((list) => {
    const read = {};
    for (const term of list.querySelectorAll('dt')) read[term.textContent] = term.nextElementSibling.textContent;
    return read;
  });
  await review.getByRole('button', { name: answer, exact: true }).click();
  await review.waitFor({ state: 'detached' });
  return lines;
}

// Runs `send` (by default the page's sendVELT()) and confirms the review if
// one is shown: a send refused before it (bad input, no account) shows none.
export async function sendConfirmed(page, send = () => page.evaluate(() => window.sendVELT())) {
  let finished = false;
  const sent = Promise.resolve(send()).finally(() => { finished = true; });
  while (!finished) {
    if ((await page.locator(REVIEW).count()) > 0) {
      await answerTransferReview(page);
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return sent;
}
