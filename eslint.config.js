// ESLint for the maker page's own script and its Metro build step; the page libraries (jQuery,
// Metro) are vendored from npm and not ours to lint.
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    {
        files: ["maker/page/app.js"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "script",
            globals: { ...globals.browser, $: "readonly", Metro: "readonly" },
        },
        rules: {
            ...js.configs.recommended.rules,
            eqeqeq: "error",
            "no-var": "error",
            "prefer-const": "error",
        },
    },
    {
        // The build step that makes the page's part of Metro, run by Node.
        files: ["maker/page/metro_subset.mjs"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "module",
            globals: { ...globals.node },
        },
        rules: {
            ...js.configs.recommended.rules,
            eqeqeq: "error",
            "no-var": "error",
            "prefer-const": "error",
        },
    },
];
