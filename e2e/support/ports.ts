import { createServer } from 'node:net';

/** The backend port of the UI: fixed, so the end-to-end tests run one at a time. */
export const BACKEND_PORT = 8888;

/** Fails with a plain message when something already listens on the port on localhost. */
export async function assertPortFree(port: number): Promise<void> {
  const server = createServer();
  await new Promise<void>((resolve, reject) => {
    server.once('error', (error: NodeJS.ErrnoException) => {
      reject(
        error.code === 'EADDRINUSE'
          ? new Error(`Port ${port} on localhost is in use: stop the backend or simulator listening there, then run the end-to-end tests again.`)
          : error
      );
    });
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => server.close(() => resolve()));
  });
}
