import type { HandleClientError } from '@sveltejs/kit';

/** Unexpected errors met by the router while navigating; the error page shows its status and message. */
export const handleError: HandleClientError = ({ error, status, message }) => {
  console.error(`Router error (${status}): ${message}`, error);
};
