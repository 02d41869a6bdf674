// Starts a program that announces itself: its first line on standard output
// is a JSON object (its address and the like). Answers the child, that
// object and what the program has written to standard error so far; throws
// with that text when the program exits before announcing itself.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import readline from 'node:readline';

export async function startAnnounced(what, command, args, options = {}) {
  const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => { stderr += d; });
  const lines = readline.createInterface({ input: child.stdout });
  const [first] = await Promise.race([
    once(lines, 'line'),
    once(child, 'exit').then(([code]) => { throw new Error(`${what} exited with ${code}: ${stderr}`); }),
  ]);
  return { child, ready: JSON.parse(first), stderr: () => stderr };
}
