// The widget's modern ES build ships without its own declarations; they match the package's main entry.
declare module 'simple-keyboard/build/index.modern.esm.js' {
  export { default } from 'simple-keyboard';
}
