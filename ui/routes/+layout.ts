// A single-page app: the client router reads the location; every route is written out as a static shell.
export const ssr = false;
export const prerender = true;
export const trailingSlash = 'never';
