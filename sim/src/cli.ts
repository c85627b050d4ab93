import { serveCommands } from './control.ts';
import { parseArgs, helpText, UsageError } from './options.ts';
import { PortInUseError } from './loopback.ts';
import { Simulator } from './simulator.ts';

async function main(): Promise<number> {
  let parsed;
  try {
    parsed = parseArgs(process.argv.slice(2), process.env);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    process.stderr.write(`sim: ${error.message}\nTry --help.\n`);
    return 2;
  }
  if (parsed.help) {
    process.stdout.write(helpText());
    return 0;
  }
  let simulator: Simulator;
  try {
    simulator = await Simulator.start(parsed.settings);
  } catch (error) {
    if (!(error instanceof PortInUseError)) throw error;
    process.stderr.write(`sim: ${error.message}\n`);
    return 1;
  }
  if (parsed.controlStdin) serveCommands(simulator, process.stdin, process.stdout);
  return new Promise((resolve) => {
    const stop = (code: number) => () => void simulator.stop().then(() => resolve(code));
    process.once('SIGINT', stop(0));
    process.once('SIGTERM', stop(0));
    simulator.onPowerOff = stop(0);
  });
}

main().then(
  (code) => process.exit(code),
  (error: unknown) => {
    process.stderr.write(`sim: ${error instanceof Error ? (error.stack ?? error.message) : String(error)}\n`);
    process.exit(1);
  }
);
