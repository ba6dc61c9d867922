#!/usr/bin/env node
// Builds the part of Metro that the maker page uses, from the installed metro4
// package: its script from Metro's own per-part sources (in the order Metro's
// build joins them) and its style sheet from the full built sheet with every
// rule nothing on the page can match taken out.
//
//   node metro_subset.mjs METRO_DIR OUT_JS OUT_CSS CONTENT...
//
// CONTENT: the page's own files (index.html, app.js), read for the class
// names, ids and tags it uses. The kept Metro scripts are read as well, so
// the classes they add at run time (toasts, info boxes, the input's prepend)
// keep their rules.

import fs from "node:fs";
import path from "node:path";
import { PurgeCSS } from "purgecss";
import { minify } from "terser";

const [metroDir, outJs, outCss, ...content] = process.argv.slice(2);
if (!metroDir || !outJs || !outCss || content.length === 0) {
    console.error("usage: metro_subset.mjs METRO_DIR OUT_JS OUT_CSS CONTENT...");
    process.exit(2);
}

// Metro's build order (its Gruntfile's concat list), with only the parts the
// page reaches: the core and its helpers, the English texts, and the input,
// toast and info box components (the info box colours its overlay through
// Metro.colors). The date library is left out: nothing kept calls it.
const SCRIPTS = [
    "cake/cake.js",
    "m4q/m4q.js",
    "core/global.js",
    "core/metro.js",
    "i18n/en-US.js",
    "extensions/array.js",
    "extensions/number.js",
    "extensions/string.js",
    "common/js/utilities.js",
    "components/colors/colors.js",
    "components/info-box/info-box.js",
    "components/input/input.js",
    "components/toast/toast.js",
];

const metro = JSON.parse(fs.readFileSync(path.join(metroDir, "package.json"), "utf8"));
const builtJs = fs.readFileSync(path.join(metroDir, "build", "js", "metro.js"), "utf8");
// The package's own build stamps its build time and number into the core; the
// same values are taken from its built script so Metro.info() reports them.
const stamp = (key) => new RegExp(key + ': "([^"]*)"').exec(builtJs)[1];
const stamps = { version: metro.version, compile: stamp("compileTime"), build: stamp("buildNumber") };

const sources = SCRIPTS.map((file) => path.join(metroDir, "source", file));
const joined = sources
    .map((file) => fs.readFileSync(file, "utf8"))
    .join("\n\n")
    .replace(/@@(version|compile|build)/g, (_, key) => stamps[key]);

const banner =
    `/* Metro 4 Components Library v${metro.version}, the parts this page uses ` +
    `(${metro.homepage}). Copyright ${metro.author}. Licensed under ${metro.license}. */\n`;

// Metro's build drops its console.log calls before minifying; so does this.
const script = await minify(joined, {
    compress: { pure_funcs: ["console.log"] },
    mangle: true,
    format: { preamble: banner, comments: false },
});

// The full sheet, already minified by Metro's build; the rules kept keep
// that form.
const purged = await new PurgeCSS().purge({
    css: [path.join(metroDir, "build", "css", "metro-all.min.css")],
    content: [...content, ...sources],
    // Rules for the icon font, animations and the like go with the last rule
    // that used them.
    fontFace: true,
    keyframes: true,
    variables: true,
    rejected: false,
});

fs.mkdirSync(path.dirname(outJs), { recursive: true });
fs.mkdirSync(path.dirname(outCss), { recursive: true });
fs.writeFileSync(outJs, script.code + "\n");
fs.writeFileSync(outCss, banner + purged[0].css + "\n");
