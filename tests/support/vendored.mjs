// The third-party page code the program serves beside its own pages, from
// the npm packages: its table path, the file, and how the served copy
// differs. The web-mode test server serves them from here; the program
// builds them in (CMakeLists.txt) the same way.
import fs from 'node:fs';

const FIREBASE_CDN_APP = '"https://www.gstatic.com/firebasejs/10.7.1/firebase-app.js"';

export const VENDORED = Object.freeze({
  '/chart.umd.js': () => fs.readFileSync('node_modules/chart.js/dist/chart.umd.js'),
  '/vendor/firebase-app.js': () => fs.readFileSync('node_modules/firebase/firebase-app.js'),
  // As the program serves it: importing the app module beside it.
  '/vendor/firebase-database.js': () =>
    fs.readFileSync('node_modules/firebase/firebase-database.js', 'utf8').replace(FIREBASE_CDN_APP, '"./firebase-app.js"'),
});

export const VENDORED_PATHS = Object.freeze(Object.keys(VENDORED));
