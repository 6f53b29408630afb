// Uses the devnet when it is already running; otherwise starts it for this run and stops it after.
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';

const devnet = resolve(__dirname, '../../devnet');
const ADMIN = 'http://127.0.0.1:18548/status';

async function running(): Promise<boolean> {
  try {
    return (await fetch(ADMIN)).ok;
  } catch {
    return false;
  }
}

export default async function setup(): Promise<() => void> {
  if (await running()) return () => {};
  execFileSync(resolve(devnet, 'start'), { stdio: 'inherit' });
  return () => {
    execFileSync(resolve(devnet, 'stop'), { stdio: 'inherit' });
  };
}
