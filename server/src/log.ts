export interface Logger {
  info(msg: string): void;
  warn(msg: string): void;
  error(msg: string): void;
}

function line(level: string, msg: string): string {
  return `${new Date().toISOString()} ${level} ${msg}\n`;
}

export const consoleLogger: Logger = {
  info: (msg) => process.stdout.write(line('info', msg)),
  warn: (msg) => process.stderr.write(line('warn', msg)),
  error: (msg) => process.stderr.write(line('error', msg)),
};
