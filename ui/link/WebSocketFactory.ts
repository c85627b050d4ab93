export class WebSocketFactory {
  static async create(): Promise<void> {}
}
