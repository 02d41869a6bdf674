// ESLint over the pages and the tests: the recommended rules, with the
// globals each side runs with (test callbacks run in the page too).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', 'node_modules/**', 'ui/chart.umd.js', 'ui/vendor/**'] },
  js.configs.recommended,
  {
    files: ['ui/**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.browser } },
  },
  {
    files: ['tests/**/*.mjs', 'tests/**/*.js', 'bench/**/*.mjs', 'tools/**/*.mjs', 'eslint.config.js'],
    // pageStore: the page store a page publishes for its tests and tools.
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.node, ...globals.browser, pageStore: 'readonly' } },
  },
  {
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
];
