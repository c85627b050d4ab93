import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { Duplex } from 'node:stream';

export type UpgradeHandler = (request: IncomingMessage, socket: Duplex, head: Buffer) => void;

/** Thrown when the port is taken, with a message that says so plainly. */
export class PortInUseError extends Error {
  constructor(readonly port: number) {
    super(`Port ${port} on localhost is already in use: is another backend or simulator running?`);
  }
}

function listenOn(server: Server, port: number, host: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const onError = (error: Error): void => {
      server.off('listening', onListening);
      reject(error);
    };
    const onListening = (): void => {
      server.off('error', onError);
      resolve();
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen({ port, host, exclusive: true });
  });
}

/**
 * Serves on "localhost" the way clients resolve it: 127.0.0.1, and ::1 where the machine has it.
 * Port 0 picks a free port on 127.0.0.1 and uses the same one on ::1.
 */
export async function listenLoopback(
  port: number,
  handler: (request: IncomingMessage, response: ServerResponse) => void,
  onUpgrade?: UpgradeHandler
): Promise<{ servers: Server[]; port: number }> {
  const make = (): Server => {
    const server = createServer(handler);
    if (onUpgrade) server.on('upgrade', onUpgrade);
    return server;
  };
  const v4 = make();
  try {
    await listenOn(v4, port, '127.0.0.1');
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'EADDRINUSE') throw new PortInUseError(port);
    throw error;
  }
  const actual = (v4.address() as { port: number }).port;
  const servers = [v4];
  const v6 = make();
  try {
    await listenOn(v6, actual, '::1');
    servers.push(v6);
  } catch (error) {
    const code = (error as NodeJS.ErrnoException).code;
    if (code === 'EADDRINUSE') {
      await closeServers(servers);
      throw new PortInUseError(actual);
    }
  }
  return { servers, port: actual };
}

/** Closes the servers and every connection they hold, keep-alive ones included. */
export async function closeServers(servers: readonly Server[]): Promise<void> {
  await Promise.all(
    servers.map(
      (server) =>
        new Promise<void>((resolve) => {
          server.close(() => resolve());
          server.closeAllConnections();
        })
    )
  );
}
