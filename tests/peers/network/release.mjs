// The release the update check finds: the JSON object of the release file,
// read at every request so that a test may replace it between checks.
import fs from 'node:fs';

import { refuse } from './refusal.mjs';

export function latestRelease({ options }) {
  if (!options.releaseFile) refuse(503, 'RELEASE_UNAVAILABLE', 'the service was started without --release');
  let release;
  try {
    release = JSON.parse(fs.readFileSync(options.releaseFile, 'utf8'));
  } catch (e) {
    refuse(503, 'RELEASE_UNAVAILABLE', `the release file cannot be read: ${e.message}`);
  }
  if (release === null || typeof release !== 'object' || Array.isArray(release))
    refuse(503, 'RELEASE_UNAVAILABLE', 'the release file holds no JSON object');
  return release;
}
