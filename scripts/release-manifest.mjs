// Prints the update manifest of a release: node release-manifest.mjs VERSION URL_BASE NOTES IMAGE...
// Each image is named terminal-app-VERSION-MACHINE and has its minisign signature beside it (IMAGE.minisig);
// it is published as URL_BASE/its name.
import { readFileSync, statSync } from 'node:fs';
import { basename } from 'node:path';

const [version, urlBase, notes, ...images] = process.argv.slice(2);
const packages = {};
for (const image of images) {
  const name = basename(image);
  const machine = name.slice(`terminal-app-${version}-`.length);
  packages[machine] = {
    url: `${urlBase}/${name}`,
    size: statSync(image).size,
    signature: readFileSync(`${image}.minisig`).toString('base64')
  };
}
const published = new Date().toISOString().replace(/\.\d+Z$/, 'Z');
process.stdout.write(`${JSON.stringify({ version, notes, published, packages }, null, 2)}\n`);
